/*
 * Shows the program's window and turns what a person does into calls on the WindowEvents object,
 * which makes the decisions. Signals of the controls, the close request and drags each go to one
 * of its methods, and its answer decides whether a key, a close or a drag goes on. The view is
 * also an event filter on the whole application: keys pass the preview first, then, while busy_ is
 * set, input to the client area is dropped. SetEvents must come before any input, as the handlers
 * use events_ without a check.
 */
#include "platform/qt/QtWindowView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <array>
#include <cmath>

#include "platform/WindowDesign.h"
#include "platform/qt/QtMsgBox.h"
#include "platform/qt/QtOpenFileDialog.h"

namespace platform {
namespace {

// The dpi at which the scale is 1.
constexpr double kDesignDpi = 96.0;

// Places and sizes are given in pixels at 96 dpi and grow with the screen's logical dpi.
class DesignScale {
 public:
  explicit DesignScale(double scale) : scale_(scale) {}
  // At 120 dpi the scale is 1.25, so 10 pixels become 12.5 and round to 13.
  int Scaled(int pixels) const { return int(std::lround(pixels * scale_)); }
  void Place(QWidget* widget, design::Place place) const {
    widget->setGeometry(Scaled(place.left), Scaled(place.top), Scaled(place.width),
                        Scaled(place.height));
  }

 private:
  double scale_;
};

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

QLineEdit* NewTextBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  // A file dropped on the window names the scene; a box must not swallow it as text.
  box->setAcceptDrops(false);
  return box;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  // No default button: Enter in a box clicks nothing.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

// CustomizeWindowHint switches off the default title bar hints, so only those listed apply: there
// is a close button, but none to minimise or maximise.
QtWindowView::QtWindowView(std::unique_ptr<OpenFileDialog> dialog,
                           std::unique_ptr<MsgBox> messageBox)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dlgMain(std::move(dialog)),
      messageBox_(std::move(messageBox)) {
  setObjectName("frmVELMORA");
  setWindowTitle("VELMORA");
  setWindowIcon(QIcon(":/velmora.ico"));
  setAcceptDrops(true);
  // The defaults take this window as their parent, so that they open modal over it.
  if (!dlgMain) dlgMain = std::make_unique<QtOpenFileDialog>(this);
  if (!messageBox_) messageBox_ = std::make_unique<QtMsgBox>(this);

  BuildControls(logicalDpiY() / kDesignDpi);
  CentreOnScreen();
  // On the application rather than on this window, because a key goes straight to the focused
  // control and the window would see it only afterwards, if at all.
  qApp->installEventFilter(this);
}

void QtWindowView::BuildControls(double scale) {
  const DesignScale scaled(scale);
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFileExit = mnuFile->addAction("E&xit");
  mnuFileExit->setObjectName("mnuFileExit");
  // events_ is read when the signal comes, not when it is connected, so SetEvents may follow the
  // constructor.
  connect(mnuFileExit, &QAction::triggered, this, [this] { events_->ExitChosen(); });

  client_ = new QWidget(this);
  client_->setObjectName("client");
  // A native window of its own, so that the system, and a test from outside, can measure
  // the area below the menu bar.
  client_->setAttribute(Qt::WA_NativeWindow);
  client_->setFixedSize(scaled.Scaled(design::kClientWidth), scaled.Scaled(design::kClientHeight));
  setCentralWidget(client_);

  lblSource = NewLabel(client_, "lblSource", "POV Source:");
  txtSource = NewTextBox(client_, "txtSource");
  cmdSource = NewButton(client_, "cmdSource", "...");
  lblTarget = NewLabel(client_, "lblTarget", "HTML target:");
  txtTarget = NewTextBox(client_, "txtTarget");
  lblStyle = NewLabel(client_, "lblStyle", "CSS Stylesheet:");
  txtStyle = NewTextBox(client_, "txtStyle");
  cmdConvert = NewButton(client_, "cmdConvert", "&Convert");
  cmdConvert->setToolTip("Click to convert the current file");
  stbMain = new StatusBar(client_, scale, "Please open a file for convertion");
  stbMain->setObjectName("stbMain");
  // Panels count from 1; this is the right one, of fixed width.
  stbMain->SetPanelText(2, "no file selected");

  scaled.Place(lblSource, design::kLblSource);
  scaled.Place(txtSource, design::kTxtSource);
  scaled.Place(cmdSource, design::kCmdSource);
  scaled.Place(lblTarget, design::kLblTarget);
  scaled.Place(txtTarget, design::kTxtTarget);
  scaled.Place(lblStyle, design::kLblStyle);
  scaled.Place(txtStyle, design::kTxtStyle);
  scaled.Place(cmdConvert, design::kCmdConvert);
  scaled.Place(stbMain, design::kStbMain);

  // Each call places its second widget after its first, so the calls form one chain: source,
  // browse, target, style, convert.
  setTabOrder(txtSource, cmdSource);
  setTabOrder(cmdSource, txtTarget);
  setTabOrder(txtTarget, txtStyle);
  setTabOrder(txtStyle, cmdConvert);

  // textChanged also fires when SetText changes the source box, so SourceChanged can run inside a
  // SetText call.
  connect(txtSource, &QLineEdit::textChanged, this, [this] { events_->SourceChanged(); });
  connect(cmdSource, &QPushButton::clicked, this, [this] { events_->BrowseClicked(); });
  connect(cmdConvert, &QPushButton::clicked, this, [this] { events_->ConvertClicked(); });

  // The window is as large as the menu bar and the client area, and no larger or smaller.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void QtWindowView::CentreOnScreen() {
  // The window has not been shown yet, so its size must be settled here before size() is used for
  // centring.
  adjustSize();
  // Leaves out the space that the desktop keeps for task bars and panels.
  const QRect available = screen()->availableGeometry();
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available));
}

QLineEdit* QtWindowView::BoxOf(Box box) const {
  switch (box) {
    case Box::Source: return txtSource;
    case Box::Target: return txtTarget;
    case Box::Style: return txtStyle;
  }
  // Reached only by a value outside the enumeration; the switch covers the three boxes.
  return txtSource;
}

std::string QtWindowView::Text(Box box) const { return BoxOf(box)->text().toStdString(); }

void QtWindowView::SetText(Box box, const std::string& text) {
  BoxOf(box)->setText(QString::fromStdString(text));
}

void QtWindowView::SetConvertEnabled(bool enabled) { cmdConvert->setEnabled(enabled); }

void QtWindowView::SetPanelText(int position, const std::string& text) {
  stbMain->SetPanelText(position, text);
}

void QtWindowView::ShowMessage(const std::string& title, const std::string& text) {
  messageBox_->Show(title, text);
}

void QtWindowView::FocusSource() { txtSource->setFocus(); }

// Works in two parts: the flag makes eventFilter drop input to the client area, and the focus
// policy keeps the focus where it is. The controls are not disabled, so the state set by
// SetConvertEnabled stays untouched.
void QtWindowView::SetBusy(bool busy) {
  busy_ = busy;
  // A click gives the focus before the window's filter sees it, so while busy the controls
  // take none. Their own policy is Qt's for boxes and buttons: by Tab and by click.
  const Qt::FocusPolicy policy = busy ? Qt::NoFocus : Qt::StrongFocus;
  for (QWidget* control :
       std::array<QWidget*, 5>{txtSource, cmdSource, txtTarget, txtStyle, cmdConvert}) {
    control->setFocusPolicy(policy);
  }
}

// Returns at once; the task runs later from the event loop, in the window's thread, even when Post
// is called from another thread.
void QtWindowView::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

int QtWindowView::Run() { return QApplication::exec(); }

bool QtWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // The menu bar has the keys only while a person works the menu; Esc then leaves it.
    const bool inControl = widget->window() == this && !qobject_cast<QMenuBar*>(widget);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // The preview takes one character code: "a" gives 97, and Esc has a code of its own. A key
    // without exactly one character of text, such as Shift alone, gives 0 and skips the preview.
    const int character = key.key() == Qt::Key_Escape ? kEscapeCharacter
                          : key.text().size() == 1    ? key.text().at(0).unicode()
                                                      : 0;
    // True ends the event here, so the control never sees the key.
    if (inControl && character != 0 && events_->KeyPreview(character)) return true;
  }
  // Comes after the preview, so KeyPreview still gets keys, Esc among them, while the window is
  // busy.
  if (DroppedWhileBusy(watched, event)) return true;
  return QMainWindow::eventFilter(watched, event);
}

bool QtWindowView::DroppedWhileBusy(const QObject* watched, const QEvent* event) const {
  if (!busy_ || !watched->isWidgetType()) return false;
  // The menu bar and its menu stay outside the client area: File, Exit still acts.
  const auto* widget = static_cast<const QWidget*>(watched);
  // The client area itself counts as well as the controls on it.
  if (widget != client_ && !client_->isAncestorOf(widget)) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:  // Alt+C
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu: return true;
    // Paints, timers and the rest pass, so the window keeps redrawing while busy. Drags pass too;
    // FileDragged decides on them.
    default: return false;
  }
}

// CloseAsked can refuse; an ignored event leaves the window open.
void QtWindowView::closeEvent(QCloseEvent* event) {
  if (events_->CloseAsked()) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
}

// Of several URLs only the first counts. One that is not a local file, such as a web address,
// gives "", which both drag handlers refuse.
std::string QtWindowView::DraggedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  return QDir::toNativeSeparators(url.toLocalFile()).toStdString();
}

void QtWindowView::dragEnterEvent(QDragEnterEvent* event) {
  const std::string path = DraggedFile(event->mimeData());
  // Unless the drag is accepted here, Qt sends no drop.
  if (!path.empty() && events_->FileDragged(path)) event->acceptProposedAction();
}

void QtWindowView::dropEvent(QDropEvent* event) {
  const std::string path = DraggedFile(event->mimeData());
  // Asks again at the drop, as the answer may have changed since the drag entered.
  if (path.empty() || !events_->FileDragged(path)) return;
  events_->FileDropped(path);
  event->acceptProposedAction();
}

}  // namespace platform
