#include "shell/frmVELMORA.h"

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
#include <filesystem>

#include "convert/modCSS.h"
#include "platform/Error.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"

namespace {

constexpr int kClientWidth = 399;
constexpr int kClientHeight = 163;
constexpr double kDesignDpi = 96.0;
constexpr int kDialogFlags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly;  // 4100
constexpr const char* kDialogFilter =
    "POV Scene File (*.pov)|*.pov|POV Include File (*.inc)|*.inc|All Files (*.*)|*.*";
constexpr const char* kTargetExtension = ".html";

// Places and sizes are given in pixels at 96 dpi and grow with the screen's logical dpi.
class DesignScale {
 public:
  explicit DesignScale(double scale) : scale_(scale) {}
  int Scaled(int pixels) const { return int(std::lround(pixels * scale_)); }
  void Place(QWidget* widget, int left, int top, int width, int height) const {
    widget->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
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

std::string TextOf(const QLineEdit* box) { return box->text().toStdString(); }

// A failure's description and, on a second line, the file it concerns, where there is one;
// a name's own control characters are shown escaped, so that it stays on its line.
std::string FailureText(const platform::Error& error, const std::string& path) {
  if (path.empty()) return error.Description();
  return error.Description() + "\n" + platform::PrintableText(path);
}

}  // namespace

frmVELMORA::frmVELMORA(WindowServices services)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
  setObjectName("frmVELMORA");
  setWindowTitle("VELMORA");
  setWindowIcon(QIcon(":/velmora.ico"));
  setAcceptDrops(true);
  if (!services_.dialog) services_.dialog = std::make_unique<platform::QtOpenFileDialog>(this);
  if (!services_.messageBox) services_.messageBox = std::make_unique<platform::QtMsgBox>(this);
  dlgMain = std::move(services_.dialog);
  dlgMain->settings.dialogTitle = "Select a file";

  BuildControls(logicalDpiY() / kDesignDpi);
  CentreOnScreen();
  qApp->installEventFilter(this);

  Form_Load();
}

frmVELMORA::~frmVELMORA() = default;

void frmVELMORA::BuildControls(double scale) {
  const DesignScale design(scale);
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFileExit = mnuFile->addAction("E&xit");
  mnuFileExit->setObjectName("mnuFileExit");
  connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

  client_ = new QWidget(this);
  client_->setObjectName("client");
  // A native window of its own, so that the system, and a test from outside, can measure
  // the area below the menu bar.
  client_->setAttribute(Qt::WA_NativeWindow);
  client_->setFixedSize(design.Scaled(kClientWidth), design.Scaled(kClientHeight));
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
  stbMain = new platform::StatusBar(client_, scale, "Please open a file for convertion");
  stbMain->setObjectName("stbMain");
  stbMain->SetPanelText(2, "no file selected");

  design.Place(lblSource, 0, 16, 113, 17);
  design.Place(txtSource, 120, 16, 233, 19);
  design.Place(cmdSource, 360, 16, 17, 17);
  design.Place(lblTarget, 0, 40, 113, 17);
  design.Place(txtTarget, 120, 40, 233, 19);
  design.Place(lblStyle, 0, 64, 113, 17);
  design.Place(txtStyle, 120, 64, 233, 19);
  design.Place(cmdConvert, 120, 88, 81, 33);
  design.Place(stbMain, 0, 138, kClientWidth, 25);

  setTabOrder(txtSource, cmdSource);
  setTabOrder(cmdSource, txtTarget);
  setTabOrder(txtTarget, txtStyle);
  setTabOrder(txtStyle, cmdConvert);

  connect(txtSource, &QLineEdit::textChanged, this, [this] { txtSource_Change(); });
  connect(cmdSource, &QPushButton::clicked, this, [this] { cmdSource_Click(); });
  connect(cmdConvert, &QPushButton::clicked, this, [this] { cmdConvert_Click(); });

  // The window is as large as the menu bar and the client area, and no larger or smaller.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  txtSource->setFocus();
}

void frmVELMORA::CentreOnScreen() {
  adjustSize();
  const QRect available = screen()->availableGeometry();
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available));
}

void frmVELMORA::Form_Load() {
  dlgMain->settings.initDir = platform::ProgramFolder();
  dlgMain->settings.filter = kDialogFilter;
  dlgMain->settings.filterIndex = 1;
  dlgMain->settings.flags = kDialogFlags;
  stbMain->SetPanelText(2, "");
  txtStyle->setText(QString::fromUtf8(modCSS::kStyleSheetFileName));
  txtTarget->setText("");
  // Runs the source check before it returns.
  txtSource->setText(
      QString::fromStdString(platform::ProgramFilePath(modMain::kSampleSceneFileName)));
}

bool frmVELMORA::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    // The menu bar has the keys only while a person works the menu; Esc then leaves it.
    const bool inControl = widget->window() == this && !qobject_cast<QMenuBar*>(widget);
    if (inControl && Form_KeyPress(*static_cast<QKeyEvent*>(event))) return true;
  }
  if (DroppedDuringRun(watched, event)) return true;
  return QMainWindow::eventFilter(watched, event);
}

bool frmVELMORA::DroppedDuringRun(const QObject* watched, const QEvent* event) const {
  if (!Converting() || !watched->isWidgetType()) return false;
  // The menu bar and its menu stay outside the client area: File, Exit still acts.
  const auto* widget = static_cast<const QWidget*>(watched);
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
    default: return false;
  }
}

void frmVELMORA::SetControlsTakeFocus(bool take) {
  // Their own policy is Qt's for boxes and buttons: by Tab and by click.
  const Qt::FocusPolicy policy = take ? Qt::StrongFocus : Qt::NoFocus;
  for (QWidget* control :
       std::array<QWidget*, 5>{txtSource, cmdSource, txtTarget, txtStyle, cmdConvert}) {
    control->setFocusPolicy(policy);
  }
}

void frmVELMORA::closeEvent(QCloseEvent* event) {
  // A run cannot be stopped half-way, so closing during one ends the program at once.
  if (!Converting()) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  services_.exitProgram();
}

bool frmVELMORA::Form_KeyPress(const QKeyEvent& event) {
  const bool escape = event.key() == Qt::Key_Escape || event.text() == QChar(27);
  if (!escape) return false;
  services_.exitProgram();
  return true;
}

void frmVELMORA::txtSource_Change() { CheckSource(); }

void frmVELMORA::CheckSource() {
  cmdConvert->setEnabled(false);
  if (!services_.fileExists(TextOf(txtSource))) return;
  cmdConvert->setEnabled(true);
  if (txtTarget->text().isEmpty()) txtTarget->setText(txtSource->text() + kTargetExtension);
}

void frmVELMORA::cmdSource_Click() {
  try {
    dlgMain->ShowOpen();
  } catch (const platform::Error& error) {
    // A cancel leaves the boxes and Convert as they were. Any other failure of the dialog
    // goes on with its file name as it stands, and Convert follows the source check.
    if (error.Number() == platform::ErrorNumber::CancelSelected) return;
    SetSourceAndTarget(QString::fromStdString(dlgMain->FileName()));
    return;
  }
  TakeSourceFile(QString::fromStdString(dlgMain->FileName()));
}

void frmVELMORA::SetSourceAndTarget(const QString& path) {
  txtSource->setText(path);
  txtTarget->setText(txtSource->text() + kTargetExtension);
}

void frmVELMORA::OpenScene(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  SetSourceAndTarget(QString::fromStdString(error ? path : absolute.lexically_normal().string()));
}

void frmVELMORA::TakeSourceFile(const QString& path) {
  SetSourceAndTarget(path);
  // The file exists, even when the path was in the box already and so no check ran.
  cmdConvert->setEnabled(true);
}

void frmVELMORA::cmdConvert_Click() {
  // Input is dropped during a run, but an accessibility tool clicks without any.
  if (Converting()) return;
  stbMain->SetPanelText(2, "Processing...");
  SetControlsTakeFocus(false);
  // The texts as the boxes hold them now: nothing can change them until the run ends.
  conversion_ = std::jthread(
      [this, source = TextOf(txtSource), target = TextOf(txtTarget), style = TextOf(txtStyle)] {
        std::exception_ptr failure;
        try {
          services_.runConversion(source, target, style);
        } catch (...) {
          failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, source, target, failure] { EndConversion(source, target, failure); },
            Qt::QueuedConnection);
      });
}

void frmVELMORA::EndConversion(const std::string& strSource, const std::string& strTarget,
                               std::exception_ptr failure) {
  conversion_.join();
  SetControlsTakeFocus(true);
  if (!failure) {
    stbMain->SetPanelText(2, "Done");
    return;
  }
  stbMain->SetPanelText(2, "");
  try {
    std::rethrow_exception(failure);
  } catch (const platform::Error& error) {
    services_.messageBox->Show(
        std::to_string(error.Number()),
        FailureText(error, modMain::FailedRunPath(error, strSource, strTarget)));
  }
}

void frmVELMORA::mnuFileExit_Click() { services_.exitProgram(); }

QString frmVELMORA::DraggedFile(const QMimeData* data) const {
  if (Converting() || data == nullptr || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  const QString path = QDir::toNativeSeparators(url.toLocalFile());
  return services_.fileExists(path.toStdString()) ? path : QString();
}

void frmVELMORA::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmVELMORA::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (path.isEmpty()) return;
  TakeSourceFile(path);
  event->acceptProposedAction();
}
