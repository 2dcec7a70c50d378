// The window on Qt used as a person uses it: keys typed into the boxes one by one, clicks,
// the dialog answered or cancelled, and the buttons, boxes and panels read back. The form's
// load steps, state table and failure box (frmVELMORA_cases.h) run here as on the view
// double; the rest is the Qt window's own: its wiring, the real dialog and box, input during
// a run, places and tab order.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/qt/QtWindowView.h"
#include "shell/frmVELMORA.h"
#include "shell/frmVELMORA_cases.h"
#include "shell/modMain.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace number = platform::ErrorNumber;
using formcases::FakeDialog;
using formcases::HeldRun;
using formcases::ShownBox;
using platform::Box;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Stands in for the modal box, so a failing run does not stop the test waiting for someone to
// press OK. Each call is stored with the text panel 2 had at that moment, which lets a test tell
// whether "Processing..." was already cleared when the box came up.
class RecordingBox : public platform::MsgBox {
 public:
  std::vector<ShownBox> shown;
  // Borrowed from the window and null until Open sets it. Show reads it unchecked, so a box has to
  // be joined to its window before a run can fail.
  const platform::StatusBar* stbMain = nullptr;

  void Show(const std::string& title, const std::string& text) override {
    shown.push_back({title, text, stbMain->PanelText(2)});
  }
};

// The window's controls, found by their names as a person's tools find them.
struct Window {
  explicit Window(platform::QtWindowView& shown) : form(&shown) {}

  // Looks through the form's whole widget tree for a child of this type and name. It throws when
  // there is none, so a renamed control ends the test with its name and not with a null pointer
  // further on.
  template <typename Control>
  Control* Find(const char* name) const {
    auto* control = form->findChild<Control*>(name);
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return control;
  }

  // Has to stay the first member: the initialisers below run in declaration order, and each one
  // searches through this pointer.
  platform::QtWindowView* form;
  QWidget* client = Find<QWidget>("client");
  QLabel* lblSource = Find<QLabel>("lblSource");
  QLineEdit* txtSource = Find<QLineEdit>("txtSource");
  QPushButton* cmdSource = Find<QPushButton>("cmdSource");
  QLabel* lblTarget = Find<QLabel>("lblTarget");
  QLineEdit* txtTarget = Find<QLineEdit>("txtTarget");
  QLabel* lblStyle = Find<QLabel>("lblStyle");
  QLineEdit* txtStyle = Find<QLineEdit>("txtStyle");
  QPushButton* cmdConvert = Find<QPushButton>("cmdConvert");
  // No meta-object of its own, so found as a widget.
  platform::StatusBar* stbMain = dynamic_cast<platform::StatusBar*>(Find<QWidget>("stbMain"));
  QMenu* mnuFile = Find<QMenu>("mnuFile");
  QAction* mnuFileExit = Find<QAction>("mnuFileExit");
};

// Keeps the event loop turning while it polls, so results posted to the window during a run can
// arrive. After three seconds without success it returns false, and the caller's check then fails.
bool WaitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 3000); }

std::string TextOf(const QLineEdit* box) { return box->text().toStdString(); }

// The form's services and the view's dialog and box; left empty, the view makes its own.
struct WindowParts : WindowServices {
  std::unique_ptr<platform::OpenFileDialog> dialog;
  std::unique_ptr<platform::MsgBox> messageBox;
};

// The fixture drives the form's shared cases through the Qt window, as a person does.
class WindowTest : public ::testing::Test, public formcases::FormDriver {
 public:
  std::string ProgramFolder() override { return program_.Folder().Path().string(); }
  std::string MakeFile(std::string_view name) override { return Scene(name); }
  void RemoveFile(std::string_view name) override { fs::remove(program_.File(name)); }
  std::string PathOf(std::string_view name) override { return program_.File(name); }
  // The failure is put into the new run before the window opens on it. OpenWithRun destroys the
  // previous form while held_ still owns that form's run; assigning held_ first would pull the run
  // out from under the old form.
  void OpenWindow(std::optional<platform::Error> failure) override {
    auto run = std::make_unique<HeldRun>();
    run->failure = std::move(failure);
    OpenWithRun(*run);
    held_ = std::move(run);  // the window the last run belonged to is gone
  }
  void Retype(Box box, const std::string& text) override { Retype(BoxOf(box), text); }
  // Sets the text in one step, so the form sees a single change. Retype makes it see the cleared
  // box and then each prefix of the new text.
  void Fill(Box box, const std::string& text) override {
    BoxOf(box)->setText(QString::fromStdString(text));
  }
  FakeDialog& Dialog() override { return *dialog_; }
  void ClickBrowse() override { Click(shown_->cmdSource); }
  // Waiting for the start before the release proves that the click began a run. The last wait ends
  // when the panel leaves "Processing...", whatever follows, so it serves runs that succeed and
  // runs that fail.
  void ConvertHeld() override {
    Click(shown_->cmdConvert);
    ASSERT_TRUE(held_->WaitStarted());
    held_->Release();
    EXPECT_TRUE(WaitUntil([&] { return shown_->stbMain->PanelText(2) != "Processing..."; }));
  }
  bool Drop(const std::string& path) override { return Drop(*shown_, path); }
  std::string BoxText(Box box) override { return TextOf(BoxOf(box)); }
  bool ConvertEnabled() override { return shown_->cmdConvert->isEnabled(); }
  std::string PanelText(int position) override { return shown_->stbMain->PanelText(position); }
  bool SourceHasFocus() override { return QApplication::focusWidget() == shown_->txtSource; }
  std::vector<ShownBox> ShownBoxes() override { return box_->shown; }
  // Tests by typing: the key goes straight to the style box and the text must have grown by
  // exactly that key. When input is taken the "x" stays there, so a later look at the style box
  // has to allow for it.
  bool TakesInput() override {
    const std::string before = TextOf(shown_->txtStyle);
    QTest::keyClicks(shown_->txtStyle, "x");
    return TextOf(shown_->txtStyle) == before + "x";
  }
  int Exits() override { return exits_; }

 protected:
  // The real run converts with the word lists that start-up loads.
  static void SetUpTestSuite() {
    // This folder lasts for the set-up alone; each test gets its own through program_.
    testsupport::ProgramFolderScope program;
    modMain::Main();
  }

  QLineEdit* BoxOf(Box box) const {
    switch (box) {
      case Box::Source: return shown_->txtSource;
      case Box::Target: return shown_->txtTarget;
      case Box::Style: return shown_->txtStyle;
    }
    // Reached by a value outside the three cases, which would otherwise run off the end of a
    // function that must return a box.
    throw std::logic_error("no such box");
  }

  // Services with doubles for exit, the dialog and the box; the real file check and run.
  WindowParts Doubles() {
    // The view will own the dialog and the box, while dialog_ and box_ keep plain pointers for the
    // tests to reach them. Each call makes new doubles, so answers and recorded boxes start empty
    // and pointers saved from an earlier call must not be used. The run is left unset here for
    // callers that bring their own.
    WindowParts services;
    services.exitProgram = [this] { ++exits_; };
    services.fileExists = [this](const std::string& path) { return files_.FileExists(path); };
    auto dialog = std::make_unique<FakeDialog>();
    dialog_ = dialog.get();
    services.dialog = std::move(dialog);
    auto box = std::make_unique<RecordingBox>();
    box_ = box.get();
    services.messageBox = std::move(box);
    return services;
  }

  Window& Open() { return Open(Doubles()); }

  Window& Open(WindowParts services) {
    // The old window goes from the outside in: first the pointers into it, then the form, which
    // refers to the view, and last the view, when it is replaced below. Resetting the view earlier
    // would leave the form referring to a dead object.
    shown_.reset();
    form_.reset();
    // The dialog and the box are moved out first; what is left of the parts, the plain form
    // services, goes to the form below.
    view_ = std::make_unique<platform::QtWindowView>(std::move(services.dialog),
                                                     std::move(services.messageBox));
    form_ = std::make_unique<frmVELMORA>(*view_, std::move(services));
    shown_ = std::make_unique<Window>(*view_);
    // box_ is null when a test uses the view's real message box.
    if (box_ != nullptr) box_->stbMain = shown_->stbMain;
    view_->show();
    view_->activateWindow();
    // Focus checks and Alt shortcuts need an active window: until then QApplication reports no
    // focus widget, and a test could fail for reasons of timing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    return *shown_;
  }

  // The window with its runs held by `run`.
  Window& OpenWithRun(HeldRun& run) {
    // Replaces just the conversion; exit, dialog, box and file check stay as Doubles set them.
    WindowParts services = Doubles();
    services.runConversion = run.Service();
    return Open(std::move(services));
  }

  // The same over the sample scene.
  Window& OpenHeld(HeldRun& run) {
    Scene("velmora.pov");
    return OpenWithRun(run);
  }

  // A file in the program folder, and its path.
  std::string Scene(std::string_view name, std::string_view text = "sphere { 0, 1 }\n") {
    WriteBytes(program_.File(name), text);
    return program_.File(name);
  }

  // Takes the route a person does: focus, select everything, delete, then key by key. The form
  // therefore reacts to the empty box and to each prefix on the way, and an empty `text` simply
  // leaves the box cleared.
  void Retype(QLineEdit* box, const std::string& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromStdString(text));
  }

  void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // Clicks Convert and waits for the run, if one starts, to end.
  void Convert(Window& window) {
    // Relies on the click setting "Processing..." before it returns. If no run starts, as with a
    // disabled button, the panel does not hold that text and the wait ends at once.
    Click(window.cmdConvert);
    EXPECT_TRUE(WaitUntil([&] { return window.stbMain->PanelText(2) != "Processing..."; }));
  }

  // Drags the file `path` onto the source box and drops it there; whether the window took it.
  bool Drop(Window& window, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // Event positions are in the window's coordinates, so a point just inside the source box is
    // mapped to them. Both events go to the window itself, not to the box under the point.
    const QPoint inside = window.txtSource->mapTo(window.form, QPoint(5, 5));
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.form, &enter);
    // As in a real drag, a target that refuses the enter event gets no drop, so false can mean a
    // refusal at either stage.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.form, &dropped);
    return dropped.isAccepted();
  }

  // The order of these members matters, since they are destroyed from the last to the first: the
  // control pointers, the form, the view it refers to, the run it may still be using, and finally
  // the folder holding the files.
  testsupport::ProgramFolderScope program_;
  platform::FileSystemObject files_;
  std::unique_ptr<HeldRun> held_;  // before the form, which runs it until it goes
  std::unique_ptr<platform::QtWindowView> view_;
  std::unique_ptr<frmVELMORA> form_;
  std::unique_ptr<Window> shown_;
  // Borrowed: the object belongs to the view once Open has taken the parts.
  FakeDialog* dialog_ = nullptr;
  RecordingBox* box_ = nullptr;
  int exits_ = 0;
};

TEST_F(WindowTest, LoadFillsTheBoxesAndEnablesConvertExactlyWhenTheSampleSceneIsThere) {
  formcases::ExpectLoadSteps(*this);
}

TEST_F(WindowTest, StateTable) { formcases::ExpectStateTable(*this); }

TEST_F(WindowTest, TypingFollowsTheSourceKeyByKey) {
  // Two files, one name being the start of the other, make the typed path match, stop matching and
  // match again.
  Scene("ab");
  Scene("ab.pov");
  Window& window = Open();
  // The target is emptied first so that its filling can be seen. A target that already holds text
  // is kept while the source is typed.
  Retype(window.txtTarget, "");
  Retype(window.txtSource, "");
  const std::string folder = program_.Folder().Path().string() + "/";
  QTest::keyClicks(window.txtSource, QString::fromStdString(folder));
  EXPECT_FALSE(window.cmdConvert->isEnabled()) << "a folder is no file";

  struct State {
    std::string typed;
    bool convertEnabled;
    std::string target;
    bool operator==(const State&) const = default;
  };
  std::vector<State> states;
  for (char key : std::string("ab.pov")) {
    QTest::keyClick(window.txtSource, key);
    // The folder is cut off so that the states compare with the short names typed below.
    states.push_back({TextOf(window.txtSource).substr(folder.size()),
                      window.cmdConvert->isEnabled(), TextOf(window.txtTarget)});
  }
  // One step back from "ab.pov" to "ab.po" has to switch Convert off again and leave the target as
  // it is.
  QTest::keyClick(window.txtSource, Qt::Key_Backspace);
  states.push_back({TextOf(window.txtSource).substr(folder.size()), window.cmdConvert->isEnabled(),
                    TextOf(window.txtTarget)});

  const std::string target = folder + "ab.html";  // filled at the first match only
  const std::vector<State> expected = {
      {"a", false, ""},         {"ab", true, target},     {"ab.", false, target},
      {"ab.p", false, target},  {"ab.po", false, target}, {"ab.pov", true, target},
      {"ab.po", false, target},
  };
  // Six keys and one Backspace give seven states. A different count ends the test here, before the
  // loop indexes both lists.
  ASSERT_EQ(states.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(states[i], expected[i]) << "after typing " << expected[i].typed << ": got "
                                      << states[i].convertEnabled << " " << states[i].target;
  }
}

TEST_F(WindowTest, BrowsingReplacesTheTargetAndCancellingChangesNothing) {
  const std::string ball = Scene("ball.pov");
  const std::string colours = Scene("colours.inc");
  Window& window = Open();

  // An answer is either a path or an error number; the number further down plays the part of a
  // cancelled dialog.
  dialog_->answers.push_back(ball);
  Click(window.cmdSource);
  EXPECT_EQ(TextOf(window.txtSource), ball);
  EXPECT_EQ(TextOf(window.txtTarget), ball + ".html");

  // Browsing overwrites even a target typed by hand, unlike typing a source, which keeps the
  // target.
  Retype(window.txtTarget, "mine.html");
  dialog_->answers.push_back(colours);
  Click(window.cmdSource);
  EXPECT_EQ(TextOf(window.txtSource), colours);
  EXPECT_EQ(TextOf(window.txtTarget), colours + ".html") << "include files keep their name too";

  dialog_->answers.push_back(number::CancelSelected);
  Click(window.cmdSource);
  EXPECT_EQ(TextOf(window.txtSource), colours);
  EXPECT_EQ(TextOf(window.txtTarget), colours + ".html");
  EXPECT_TRUE(window.cmdConvert->isEnabled());
}

TEST_F(WindowTest, TheRealDialogFillsTheBoxesAndEscapeThereOnlyCancelsIt) {
  const std::string ball = Scene("ball.pov");
  WindowParts services = Doubles();
  // With no dialog in the parts the view makes its own. The double is destroyed here, so dialog_
  // must not be used in this test.
  services.dialog.reset();
  Window& window = Open(std::move(services));

  // Set up before the click, because the click does not return until the dialog has closed; the
  // results are checked right after it with no waiting.
  qttestsupport::WhenShown<QFileDialog>([](QFileDialog* shown) {
    EXPECT_EQ(shown->windowTitle(), "Select a file");
    // The bare name is enough to give the full path of the scene, which also shows that the dialog
    // opened in the program folder.
    QTest::keyClicks(qttestsupport::KeyTarget(shown), "ball.pov");
    QTest::keyClick(qttestsupport::KeyTarget(shown), Qt::Key_Return);
  });
  Click(window.cmdSource);
  EXPECT_EQ(TextOf(window.txtSource), ball);
  EXPECT_EQ(TextOf(window.txtTarget), ball + ".html");

  // A source that matches no file, so the checks after Escape can tell an untouched box from a
  // refilled one, and Convert has to stay off.
  Retype(window.txtSource, "typed.pov");
  qttestsupport::WhenShown<QFileDialog>(
      [](QFileDialog* shown) { QTest::keyClick(qttestsupport::KeyTarget(shown), Qt::Key_Escape); });
  Click(window.cmdSource);
  EXPECT_EQ(exits_, 0) << "Esc in the dialog reached the window";
  EXPECT_EQ(TextOf(window.txtSource), "typed.pov");
  EXPECT_EQ(TextOf(window.txtTarget), ball + ".html");
  EXPECT_FALSE(window.cmdConvert->isEnabled());
}

TEST_F(WindowTest, ARunTakesTheBoxesAsTheyAreAndShowsProcessingThenDone) {
  HeldRun run;
  Window& window = OpenHeld(run);
  // The spaces around the name and the empty style have to reach the run as they are, neither
  // trimmed nor replaced by a default.
  Retype(window.txtTarget, " page.html ");
  Retype(window.txtStyle, "");
  // Lets the repaints caused by opening and typing finish, so that the counter sees those of the
  // run.
  QTest::qWait(50);
  qttestsupport::PaintCounter paints;
  window.stbMain->Panel(2)->installEventFilter(&paints);

  Click(window.cmdConvert);
  ASSERT_TRUE(run.WaitStarted());
  EXPECT_EQ(window.stbMain->PanelText(2), "Processing...");
  EXPECT_TRUE(WaitUntil([&] { return paints.count > 0; }))
      << "\"Processing...\" was never painted during the run";
  run.Release();
  EXPECT_TRUE(WaitUntil([&] { return window.stbMain->PanelText(2) == "Done"; }));
  ASSERT_EQ(run.Calls().size(), 1u);
  EXPECT_EQ(run.Calls()[0].source, program_.File("velmora.pov"));
  EXPECT_EQ(run.Calls()[0].target, " page.html ");
  EXPECT_EQ(run.Calls()[0].style, "");
}

TEST_F(WindowTest, DuringARunTheWindowRepaintsButDropsInputMeantForItsControls) {
  const std::string ball = Scene("ball.pov");
  HeldRun run;
  Window& window = OpenHeld(run);
  Retype(window.txtTarget, "page.html");
  dialog_->answers.push_back(ball);  // for a browse click that gets through
  qttestsupport::PaintCounter paints;
  window.client->installEventFilter(&paints);

  Click(window.cmdConvert);
  ASSERT_TRUE(run.WaitStarted());
  // Taken after the click on Convert, which may itself move the focus; from here on the focus must
  // stay put.
  QWidget* const focus = QApplication::focusWidget();
  // Noted before update() is called, so that only a paint that comes later can satisfy the wait.
  const int paintsBefore = paints.count;
  window.client->update();  // what uncovering the window asks for
  EXPECT_TRUE(WaitUntil([&] { return paints.count > paintsBefore; }))
      << "the window did not repaint during the run";

  // Checks everything the inputs below could disturb: the three boxes, the focus, the dialog, the
  // number of runs and the exits. A browse click that got through would also show in the source
  // box, because an answer is waiting for it.
  const auto expectAsBeforeTheRun = [&](const char* when) {
    EXPECT_EQ(TextOf(window.txtSource), program_.File("velmora.pov")) << when;
    EXPECT_EQ(TextOf(window.txtTarget), "page.html") << when;
    EXPECT_EQ(TextOf(window.txtStyle), "velmora.css") << when;
    EXPECT_EQ(QApplication::focusWidget(), focus) << when;
    EXPECT_TRUE(dialog_->shownWith.empty()) << when << ": the dialog showed";
    EXPECT_EQ(run.Calls().size(), 1u) << when << ": another run started";
    EXPECT_EQ(exits_, 0) << when;
  };
  // The inputs are given one after another within the same run, and the state is checked after
  // each, so a failure names the input that got through.
  const struct {
    const char* input;
    std::function<void()> give;
  } inputs[] = {
      {"typing in a box", [&] { QTest::keyClicks(window.txtTarget, "typed"); }},
      {"Ctrl+A, Backspace",
       [&] {
         QTest::keyClick(window.txtSource, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(window.txtSource, Qt::Key_Backspace);
       }},
      {"Tab", [&] { QTest::keyClick(focus, Qt::Key_Tab); }},
      {"a click in a box", [&] { Click(window.txtStyle); }},
      {"a double click in a box", [&] { QTest::mouseDClick(window.txtSource, Qt::LeftButton); }},
      {"a click on the browse button", [&] { Click(window.cmdSource); }},
      {"a click on Convert", [&] { Click(window.cmdConvert); }},
      {"Alt+C", [&] { QTest::keyClick(window.txtSource, Qt::Key_C, Qt::AltModifier); }},
      {"a dropped file", [&] { EXPECT_FALSE(Drop(window, ball)) << "taken"; }},
  };
  for (const auto& input : inputs) {
    input.give();
    // Gives an input that was queued, not handled on the spot, time to take effect before the
    // check.
    QTest::qWait(20);
    expectAsBeforeTheRun(input.input);
  }
  run.Release();
  ASSERT_TRUE(WaitUntil([&] { return window.stbMain->PanelText(2) == "Done"; }));
  QTest::qWait(50);  // anything held back would arrive now
  expectAsBeforeTheRun("after the run");

  // The window takes input again.
  QTest::keyClicks(window.txtStyle, "x");
  // The key is added to the style filled in at load, so "velmora.css" becomes "velmora.cssx";
  // nothing typed earlier has joined it.
  EXPECT_EQ(TextOf(window.txtStyle), "velmora.cssx");
  EXPECT_TRUE(Drop(window, ball));
  EXPECT_EQ(TextOf(window.txtTarget), ball + ".html");
}

TEST_F(WindowTest, DuringARunEscFileExitAndTheCloseButtonStillEndTheProgram) {
  // The exit double just counts, so the window and its run survive each way out and one run serves
  // for four of them: the count goes from 1 to 4.
  HeldRun run;
  Window& window = OpenHeld(run);
  Click(window.cmdConvert);
  ASSERT_TRUE(run.WaitStarted());

  QTest::keyClick(window.txtTarget, Qt::Key_Escape);
  EXPECT_EQ(exits_, 1) << "Esc";

  QTest::keyClick(window.txtSource, Qt::Key_F, Qt::AltModifier);
  // The open menu is a popup with its own key handling, so the next key has to go to the popup and
  // not to the box. X is the mnemonic of "E&xit".
  ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
  EXPECT_TRUE(WaitUntil([&] { return exits_ == 2; })) << "File, Exit from the keys";

  QMenuBar* bar = window.form->menuBar();
  // A menu title is not a widget of its own; the click is aimed at the middle of the area the bar
  // gives it.
  QTest::mouseClick(bar, Qt::LeftButton, {},
                    bar->actionGeometry(window.mnuFile->menuAction()).center());
  ASSERT_TRUE(WaitUntil([&] { return window.mnuFile->isVisible(); }));
  QTest::mouseClick(window.mnuFile, Qt::LeftButton, {},
                    window.mnuFile->actionGeometry(window.mnuFileExit).center());
  EXPECT_TRUE(WaitUntil([&] { return exits_ == 3; })) << "File, Exit from the mouse";

  // During a run the close event is refused, hence false, and the exit service is called in its
  // place. After the run the same call closes the window and leaves the count at 4.
  EXPECT_FALSE(window.form->close()) << "the close button";
  EXPECT_EQ(exits_, 4) << "the close button";

  run.Release();
  ASSERT_TRUE(WaitUntil([&] { return window.stbMain->PanelText(2) == "Done"; }));
  EXPECT_TRUE(window.form->close()) << "after the run, closing just closes the window";
  EXPECT_EQ(exits_, 4);
}

TEST_F(WindowTest, TwoRunsInARowEachEndWithDone) {
  const std::string first = Scene("first.pov", "box { 0, 1 }\n");
  const std::string second = Scene("second.pov", "torus { 1, 0.25 }\n");
  Window& window = Open();
  // Both runs write to this one page. Typing the second scene does not change it, because the
  // target already holds text.
  Retype(window.txtTarget, program_.File("page.html"));

  for (const std::string& scene : {first, second}) {
    Retype(window.txtSource, scene);
    Convert(window);
    EXPECT_EQ(window.stbMain->PanelText(2), "Done") << scene;
    // Typed after the first run has ended, so the second scene is the first to be converted with
    // this style; the last check of the test depends on that.
    Retype(window.txtStyle, "other.css");  // editing a box leaves "Done" alone
    EXPECT_EQ(window.stbMain->PanelText(2), "Done") << scene;
  }
  const std::string page = ReadBytes(program_.File("page.html"));
  // The second scene's text alone: the later run replaced the page and did not add to it.
  EXPECT_EQ(testsupport::PageText(page), std::vector<std::string>{"torus { 1, 0.25 }"});
  EXPECT_NE(page.find("other.css"), std::string::npos);
}

// The real conversion behind the window: what it raises reaches the box, and the earlier
// page stays as it was.
TEST_F(WindowTest, ARealRunThatFailsShowsItsErrorAndKeepsTheEarlierPage) {
  const std::string scene = Scene("ball.pov");
  const std::string page = program_.File("ball.pov.html");
  // Each case spoils one thing after a conversion that worked, so an earlier page exists that the
  // failure could damage. The scene is removed without a key being typed, so Convert stays enabled
  // and the run itself has to find the file gone.
  const struct {
    const char* what;
    std::function<void(Window&)> spoil;
    int number;
    std::string path;
  } cases[] = {
      {"the scene is gone", [&](Window&) { fs::remove(scene); }, number::FileNotFound, scene},
      {"the target's folder is missing",
       [&](Window& w) { Retype(w.txtTarget, program_.File("no/p.html")); }, number::PathNotFound,
       program_.File("no/p.html")},
      {"the target is a folder",
       [&](Window& w) { Retype(w.txtTarget, program_.Folder().Path().string()); },
       number::PathFileAccessError, program_.Folder().Path().string()},
  };
  for (const auto& c : cases) {
    // Written again for each case, since the first one deletes it.
    Scene("ball.pov");
    Window& window = Open();
    Retype(window.txtSource, scene);
    Retype(window.txtTarget, page);
    Convert(window);
    // Read after the good run and before the spoiling, as the content the failed run has to leave
    // alone.
    const std::string earlier = ReadBytes(page);

    c.spoil(window);
    // Read after the spoiling, which may have retyped the target; the failure must keep what the
    // boxes held when Convert was clicked.
    const std::string source = TextOf(window.txtSource), target = TextOf(window.txtTarget);
    Convert(window);
    ASSERT_EQ(box_->shown.size(), 1u) << c.what;
    EXPECT_EQ(box_->shown[0].title, std::to_string(c.number)) << c.what;
    EXPECT_EQ(box_->shown[0].text, std::string(platform::DescriptionOf(c.number)) + "\n" + c.path)
        << c.what;
    // The panel as it was when the box came up: "Processing..." has to be gone by then, not just
    // after the box is closed.
    EXPECT_EQ(box_->shown[0].panel2, "") << c.what;
    EXPECT_EQ(window.stbMain->PanelText(2), "") << c.what << ": never \"Done\" after a failure";
    EXPECT_EQ(TextOf(window.txtSource), source) << c.what;
    EXPECT_EQ(TextOf(window.txtTarget), target) << c.what;
    EXPECT_EQ(TextOf(window.txtStyle), "velmora.css") << c.what;
    EXPECT_EQ(ReadBytes(page), earlier) << c.what;
    EXPECT_EQ(exits_, 0) << c.what;
    box_->shown.clear();
  }
}

TEST_F(WindowTest, AFailedRunShowsItsErrorAndFileAndLeavesTheWindowAsItWas) {
  formcases::ExpectFailuresShown(*this);
}

TEST_F(WindowTest, AFileNameWithControlCharactersStaysOnTheBoxsSecondLine) {
  // A line feed and a delete character in the name. Shown raw, the first would split the path over
  // two lines of the box.
  const std::string scene = Scene("two\nlines\x7f.pov");
  HeldRun run;
  // The error brings its own description, and the box has to show that text and not the standard
  // one for the number.
  run.failure = platform::Error(number::FileNotFound, scene, "Not a regular file");
  Window& window = OpenHeld(run);
  ASSERT_TRUE(Drop(window, scene));
  // The source box holds the real name with its control characters. They are written out as \n and
  // \x7F in the message alone, so the run still gets a path that exists.
  ASSERT_EQ(TextOf(window.txtSource), scene);
  Click(window.cmdConvert);
  ASSERT_TRUE(run.WaitStarted());
  run.Release();
  ASSERT_TRUE(WaitUntil([&] { return !box_->shown.empty(); }));
  EXPECT_EQ(box_->shown[0].text, "Not a regular file\n" + program_.File("two\\nlines\\x7F.pov"));
}

TEST_F(WindowTest, AnEmptyTargetFailsWithTheDescriptionAlone) {
  Scene("velmora.pov");
  Window& window = Open();
  Retype(window.txtTarget, "");
  Convert(window);
  ASSERT_EQ(box_->shown.size(), 1u);
  // The expected text is looked up from the number in the title, so the test does not depend on
  // which error an empty target raises, only on the text ending after its description.
  EXPECT_EQ(box_->shown[0].text, platform::DescriptionOf(std::stoi(box_->shown[0].title)))
      << "no second line without a path";
}

TEST_F(WindowTest, AfterTheFailureBoxTheWindowTakesInputAndConvertsAgain) {
  const std::string scene = Scene("ball.pov");
  WindowParts services = Doubles();
  // Without a box in the parts the view makes a real one. box_ has to be cleared with it, or Open
  // would write the status bar into the destroyed double.
  services.messageBox.reset();
  box_ = nullptr;
  Window& window = Open(std::move(services));
  Retype(window.txtSource, scene);
  const std::string missing = program_.File("missing folder/ball.html");
  Retype(window.txtTarget, missing);

  bool boxShown = false;
  // Set up before Convert, because the box appears while Convert is waiting and someone has to
  // close it. The flag proves that this code ran at all; otherwise its checks could be skipped
  // unnoticed.
  qttestsupport::WhenShown<QMessageBox>([&](QMessageBox* box) {
    boxShown = true;
    EXPECT_EQ(box->windowTitle(), "76");
    EXPECT_EQ(box->text().toStdString(),
              std::string(platform::DescriptionOf(number::PathNotFound)) + "\n" + missing);
    QTest::keyClick(box, Qt::Key_Return);
  });
  Convert(window);
  ASSERT_TRUE(boxShown);
  EXPECT_EQ(window.stbMain->PanelText(2), "");

  // Typing and a second conversion in the same window show that neither the failed run nor the
  // closed box left the input blocked.
  Retype(window.txtTarget, program_.File("ball.html"));
  EXPECT_EQ(TextOf(window.txtTarget), program_.File("ball.html"));
  Convert(window);
  EXPECT_EQ(window.stbMain->PanelText(2), "Done");
  EXPECT_TRUE(fs::exists(program_.File("ball.html")));
  EXPECT_EQ(ReadBytes(scene), "sphere { 0, 1 }\n");
}

TEST_F(WindowTest, EscapeInAnyControlEndsTheProgramAndOtherKeysPassOn) {
  // With the scene there Convert is enabled; a disabled button could not take the focus the loop
  // gives it.
  Scene("velmora.pov");
  Window& window = Open();
  const std::vector<QWidget*> controls = {window.txtSource, window.cmdSource, window.txtTarget,
                                          window.txtStyle, window.cmdConvert};
  for (QWidget* control : controls) {
    // The exit double leaves the window open, so each control adds one to the same count, which
    // ends at five.
    const int before = exits_;
    control->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return control->hasFocus(); }))
        << control->objectName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(exits_, before + 1) << control->objectName().toStdString();
  }
  // Ordinary keys still have to reach the box, and they must not count as an exit.
  Retype(window.txtStyle, "x");
  EXPECT_EQ(TextOf(window.txtStyle), "x");
  EXPECT_EQ(exits_, static_cast<int>(controls.size()));
}

TEST_F(WindowTest, FileExitEndsTheProgramFromTheMouseAndFromTheKeys) {
  Window& window = Open();
  EXPECT_EQ(window.mnuFile->title(), "&File");
  EXPECT_EQ(window.mnuFileExit->text(), "E&xit");
  // Fires the action without opening the menu; the way through the menu by keys follows below.
  window.mnuFileExit->trigger();
  EXPECT_EQ(exits_, 1);

  QTest::keyClick(window.txtSource, Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
  EXPECT_TRUE(WaitUntil([&] { return exits_ == 2; }));
}

TEST_F(WindowTest, AltCClicksConvertOnlyWhenEnabledAndEnterClicksNothing) {
  // Atomic because a run goes on while the window handles events, so the count may be raised on
  // another thread than the one reading it.
  std::atomic<int> runs = 0;
  WindowParts services = Doubles();
  services.runConversion = [&](const std::string&, const std::string&, const std::string&) {
    ++runs;
  };
  Scene("velmora.pov");
  Window& window = Open(std::move(services));

  QTest::keyClick(window.txtSource, Qt::Key_Return);
  QTest::keyClick(window.txtTarget, Qt::Key_Return);
  // Nothing should happen here, so there is no condition to wait for; the pause gives a wrongly
  // started run time to show in the count.
  QTest::qWait(200);
  EXPECT_EQ(runs, 0) << "a button clicked as the default";

  QTest::keyClick(window.txtSource, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(WaitUntil([&] { return window.stbMain->PanelText(2) == "Done"; }));
  EXPECT_EQ(runs, 1);

  // No such file exists, so Convert is disabled and its shortcut must do nothing.
  Retype(window.txtSource, program_.File("missing.pov"));
  QTest::keyClick(window.txtSource, Qt::Key_C, Qt::AltModifier);
  QTest::qWait(200);
  EXPECT_EQ(runs, 1) << "Alt+C clicked a disabled Convert";
}

TEST_F(WindowTest, TabVisitsTheBoxesAndButtonsInTheirOrder) {
  // The scene enables Convert; Tab passes over a disabled button, and the order below would then
  // not hold.
  Scene("velmora.pov");
  Window& window = Open();
  // Starts after the source box, which has the focus at the beginning, and ends with it, so the
  // whole round is checked. Each Tab goes to whatever has the focus, so one wrong step also shifts
  // the steps after it.
  const std::vector<QWidget*> order = {window.cmdSource, window.txtTarget, window.txtStyle,
                                       window.cmdConvert, window.txtSource};
  ASSERT_TRUE(window.txtSource->hasFocus());
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
  for (QWidget* label : {window.lblSource, window.lblTarget, window.lblStyle}) {
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
  }
}

TEST_F(WindowTest, AFileDroppedOnTheWindowIsTakenAsIfBrowsedTo) {
  formcases::ExpectDroppedFileTaken(*this);
}

// The real file check behind the window, and the window rather than a box taking the drop.
TEST_F(WindowTest, AFolderDroppedIsRefusedAndTheBoxesLeaveDropsToTheWindow) {
  Window& window = Open();
  EXPECT_FALSE(Drop(window, program_.Folder().Path().string()));
  // The name filled in at load, present although no such file was made in this test; the refused
  // folder must not replace it.
  EXPECT_EQ(TextOf(window.txtSource), program_.File("velmora.pov"));
  EXPECT_FALSE(window.txtSource->acceptDrops()) << "a box would take the file's address as text";
}

TEST_F(WindowTest, AStartWithASceneHasItInTheSourceBoxAsIfBrowsedTo) {
  const std::string ball = Scene("ball.pov");
  Scene("velmora.pov");
  // Needed for the path that goes into "sub" and back out; the source box has to show it without
  // the detour.
  fs::create_directory(program_.File("sub"));
  const fs::path before = fs::current_path();
  // Relative names are taken from the current folder, which belongs to the whole process. It is
  // put back at the end, so the loop has to keep to EXPECT checks: a fatal one would return before
  // that and leave later tests in this folder.
  fs::current_path(program_.Folder().Path());
  struct Case {
    std::string given;
    std::string source;
    bool convert;
  } cases[] = {
      {ball, ball, true},
      {"ball.pov", ball, true},
      {"./sub/../ball.pov", ball, true},
      {"missing.pov", program_.File("missing.pov"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    Window& window = Open();
    // Load has already filled the boxes, so the scene has to replace both source and target. A
    // missing file is entered as well, with a target of "missing.pov.html", but leaves Convert
    // disabled.
    form_->OpenScene(c.given);
    EXPECT_EQ(TextOf(window.txtSource), c.source);
    EXPECT_EQ(TextOf(window.txtTarget), c.source + ".html");
    EXPECT_EQ(TextOf(window.txtStyle), "velmora.css");
    EXPECT_EQ(window.cmdConvert->isEnabled(), c.convert);
  }
  fs::current_path(before);
}

TEST_F(WindowTest, ControlsSitAtTheirPlacesInAFixedCentredWindow) {
  Window& window = Open();
  platform::QtWindowView& form = *window.form;
  if (form.logicalDpiY() != 96) GTEST_SKIP() << "the pixel places hold at 96 dpi";
  EXPECT_EQ(form.windowTitle(), "VELMORA");
  EXPECT_EQ(window.client->size(), QSize(399, 163));
  // A native menu bar lies outside the window, so the client area then begins at the top edge;
  // otherwise it begins below the bar.
  EXPECT_EQ(window.client->y(), form.menuBar()->isNativeMenuBar() ? 0 : form.menuBar()->height());
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window can be resized";
  // QRect's bottom() is the last row inside the rectangle, hence the 1: a client area at 0 and 163
  // high has its bottom at 162.
  EXPECT_EQ(form.size().height(), window.client->geometry().bottom() + 1);
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  const QRect screen = form.screen()->availableGeometry();
  // Allows two pixels in all, across and down, for the rounding of the two centres.
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  // Places are relative to each control's parent. A null caption marks controls that are neither
  // label nor button, for which it is not read. The status bar closes the client area exactly: 138
  // + 25 = 163.
  const struct {
    QWidget* control;
    QRect place;
    const char* caption;
  } controls[] = {
      {window.lblSource, {0, 16, 113, 17}, "POV Source:"},
      {window.txtSource, {120, 16, 233, 19}, nullptr},
      {window.cmdSource, {360, 16, 17, 17}, "..."},
      {window.lblTarget, {0, 40, 113, 17}, "HTML target:"},
      {window.txtTarget, {120, 40, 233, 19}, nullptr},
      {window.lblStyle, {0, 64, 113, 17}, "CSS Stylesheet:"},
      {window.txtStyle, {120, 64, 233, 19}, nullptr},
      {window.cmdConvert, {120, 88, 81, 33}, "&Convert"},
      {window.stbMain, {0, 138, 399, 25}, nullptr},
  };
  for (const auto& c : controls) {
    const std::string name = c.control->objectName().toStdString();
    EXPECT_EQ(c.control->geometry(), c.place) << name;
    if (auto* label = qobject_cast<QLabel*>(c.control)) {
      EXPECT_EQ(label->text(), c.caption) << name;
      EXPECT_TRUE(label->alignment() & Qt::AlignRight) << name;
    }
    if (auto* button = qobject_cast<QPushButton*>(c.control)) {
      EXPECT_EQ(button->text(), c.caption) << name;
      // Both have to be off, or Enter in a box could click a button.
      EXPECT_FALSE(button->autoDefault() || button->isDefault()) << name;
    }
  }
  EXPECT_EQ(window.cmdConvert->toolTip(), "Click to convert the current file");
  EXPECT_EQ(window.stbMain->Panel(2)->width(), 96);
  EXPECT_EQ(window.stbMain->Panel(2)->toolTip(), "Please open a file for convertion");
}

TEST_F(WindowTest, TheIconHoldsThreeSizesInSixteenAndInTwoHundredFiftySixColours) {
  Window& window = Open();
  // Sizes are listed once each, whatever the number of images that share them, so this cannot show
  // the two colour depths.
  EXPECT_EQ(window.form->windowIcon().availableSizes(),
            (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));

  // Qt hands every image over in full colour; the file's directory tells the colour depth.
  QFile file(":/velmora.ico");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const auto byteAt = [&](qsizetype at) { return static_cast<unsigned char>(bytes.at(at)); };
  // The header takes six bytes and holds the image count at offset 4, so it must be there before
  // the loop reads it.
  ASSERT_GE(bytes.size(), 6);
  std::vector<std::pair<int, int>> images;  // size, bits per pixel
  for (int i = 0; i < byteAt(4); ++i) {
    // Entries of 16 bytes follow the header: the second begins at 6 + 16 = 22 and needs 38 bytes
    // in the file. Its first byte is the width, and the one at offset 6 is the low byte of the
    // bits per pixel, where 4 means 16 colours and 8 means 256.
    const qsizetype entry = 6 + 16 * i;
    ASSERT_GE(bytes.size(), entry + 16);
    images.emplace_back(byteAt(entry), byteAt(entry + 6));
  }
  EXPECT_EQ(images, (std::vector<std::pair<int, int>>{
                        {16, 4}, {16, 8}, {32, 4}, {32, 8}, {48, 4}, {48, 8}}));
  QImageReader reader(":/velmora.ico");
  EXPECT_EQ(reader.imageCount(), 6) << "Qt reads every image of the file";
}

}  // namespace
