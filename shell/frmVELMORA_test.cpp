// The window's rules against a view double that stands for the controls of any system: the
// load steps, the source check, browsing, the state table, Convert and its busy state, the
// failure box, the key preview, closing and dropped files. The same tests run on every
// build; the Qt window's own tests (QtWindow_test.cpp) use it as a person does.
#include "shell/frmVELMORA.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

namespace number = platform::ErrorNumber;
using platform::Box;

constexpr const char* kFilter =
    "POV Scene File (*.pov)|*.pov|POV Include File (*.inc)|*.inc|All Files (*.*)|*.*";
constexpr auto kPatience = std::chrono::seconds(5);

// Answers ShowOpen from a queue: a path is a choice, a number the error raised instead.
class FakeDialog : public platform::OpenFileDialog {
 public:
  std::deque<std::variant<std::string, int>> answers;
  std::vector<platform::OpenFileSettings> shownWith;

  void ShowOpen() override {
    shownWith.push_back(settings);
    auto answer = answers.front();
    answers.pop_front();
    if (const int* error = std::get_if<int>(&answer)) platform::Raise(*error, "FakeDialog");
    SetFileName(std::get<std::string>(answer));
  }
};

// The controls as the form sees them: texts, Convert's state, the panels, the boxes shown and
// the busy state; a person's actions go to the form as a view passes them on. Tasks posted
// from the run's thread wait until the test runs them, as the window's event loop would.
class FakeView : public platform::WindowView {
 public:
  struct ShownBox {
    std::string title, text, panel2;
  };

  void SetEvents(platform::WindowEvents& events) override { events_ = &events; }
  std::string Text(Box box) const override { return texts_.at(box); }
  void SetText(Box box, const std::string& text) override {
    const bool changed = texts_[box] != text;
    texts_[box] = text;
    if (box == Box::Source && changed) events_->SourceChanged();
  }
  void SetConvertEnabled(bool enabled) override { convertEnabled = enabled; }
  void SetPanelText(int position, const std::string& text) override { panels[position] = text; }
  platform::OpenFileDialog& Dialog() override { return dialog; }
  void ShowMessage(const std::string& title, const std::string& text) override {
    shown.push_back({title, text, panels[2]});
  }
  void FocusSource() override { focusInSource = true; }
  void SetBusy(bool isBusy) override { busy = isBusy; }
  void Post(std::function<void()> task) override {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
    postedOne_.notify_all();
  }

  // Typing: one change per character, as a box reports it.
  void Type(Box box, const std::string& text) {
    for (std::size_t length = 1; length <= text.size(); ++length) {
      SetText(box, text.substr(0, length));
    }
  }
  void Retype(Box box, const std::string& text) {
    SetText(box, "");
    Type(box, text);
  }
  platform::WindowEvents& Person() { return *events_; }

  // Runs what the run's thread posted, waiting for it first; whether anything came.
  bool RunPosted() {
    std::unique_lock lock(mutex_);
    if (!postedOne_.wait_for(lock, kPatience, [&] { return !posted_.empty(); })) return false;
    auto task = std::move(posted_.front());
    posted_.pop_front();
    lock.unlock();
    task();
    return true;
  }

  FakeDialog dialog;
  bool convertEnabled = true;  // enabled in the design
  std::map<int, std::string> panels{{1, ""}, {2, "no file selected"}};
  std::vector<ShownBox> shown;
  bool focusInSource = false;
  bool busy = false;

 private:
  platform::WindowEvents* events_ = nullptr;
  std::map<Box, std::string> texts_;
  std::mutex mutex_;
  std::condition_variable postedOne_;
  std::deque<std::function<void()>> posted_;
};

// A conversion run that records its texts, waits until the test lets it go, then returns or
// raises `failure`.
class HeldRun {
 public:
  struct Call {
    std::string source, target, style;
    bool operator==(const Call&) const = default;
  };
  std::optional<platform::Error> failure;
  std::vector<Call> calls;  // read once the run has been let go and has ended

  WindowServices::ConversionRun Service() {
    return [this](const std::string& source, const std::string& target, const std::string& style) {
      calls.push_back({source, target, style});
      started_.release();
      if (!released_.try_acquire_for(kPatience)) ADD_FAILURE() << "never released";
      if (failure) throw *failure;
    };
  }
  bool WaitStarted() { return started_.try_acquire_for(kPatience); }
  void Release() { released_.release(); }

 private:
  std::binary_semaphore started_{0};
  std::binary_semaphore released_{0};
};

class FormTest : public ::testing::Test {
 protected:
  // The form over a fresh view; files_ are the files that exist.
  FakeView& Open() {
    form_.reset();
    view_ = std::make_unique<FakeView>();
    WindowServices services;
    services.exitProgram = [this] { ++exits_; };
    services.fileExists = [this](const std::string& path) { return files_.count(path) > 0; };
    services.runConversion = run_.Service();
    form_ = std::make_unique<frmVELMORA>(*view_, std::move(services));
    return *view_;
  }

  std::string File(std::string_view name) { return *files_.insert(program_.File(name)).first; }
  std::string Sample() { return program_.File("velmora.pov"); }

  // Clicks Convert, lets the run end and answers what it posted.
  void Convert(FakeView& view) {
    view.Person().ConvertClicked();
    ASSERT_TRUE(run_.WaitStarted());
    run_.Release();
    ASSERT_TRUE(view.RunPosted());
  }

  testsupport::ProgramFolderScope program_;
  std::set<std::string> files_;
  HeldRun run_;
  std::unique_ptr<FakeView> view_;
  std::unique_ptr<frmVELMORA> form_;  // after the view, which it uses until it goes
  int exits_ = 0;
};

TEST_F(FormTest, LoadFillsTheBoxesAndEnablesConvertExactlyWhenTheSampleSceneIsThere) {
  for (bool sampleThere : {true, false}) {
    files_.clear();
    if (sampleThere) File("velmora.pov");
    FakeView& view = Open();
    EXPECT_EQ(view.Text(Box::Source), Sample()) << sampleThere;
    EXPECT_EQ(view.convertEnabled, sampleThere);
    EXPECT_EQ(view.Text(Box::Target), sampleThere ? Sample() + ".html" : "") << sampleThere;
    EXPECT_EQ(view.Text(Box::Style), "velmora.css");
    EXPECT_EQ(view.panels[1], "");
    EXPECT_EQ(view.panels[2], "") << "not the design-time text";
    EXPECT_TRUE(view.focusInSource);

    const platform::OpenFileSettings& settings = view.dialog.settings;
    EXPECT_EQ(settings.dialogTitle, "Select a file");
    EXPECT_EQ(settings.initDir, program_.Folder().Path().string());
    EXPECT_EQ(settings.filter, kFilter);
    EXPECT_EQ(settings.filterIndex, 1);
    EXPECT_EQ(settings.flags, 4100);
  }
}

// The window's states, row by row: what a person does, then Convert and the target box.
TEST_F(FormTest, StateTable) {
  const std::string ball = File("ball.pov");
  const std::string box = File("box.inc");
  const std::string missing = program_.File("missing.pov");
  const struct {
    const char* row;
    std::function<void(FakeView&)> act;
    bool convertEnabled;
    std::string target;
  } rows[] = {
      {"source typed, names a file, empty target",
       [&](FakeView& v) {
         v.Retype(Box::Target, "");
         v.Retype(Box::Source, ball);
       },
       true, ball + ".html"},
      {"source typed, names a file, target a single space",
       [&](FakeView& v) {
         v.Retype(Box::Target, " ");
         v.Retype(Box::Source, ball);
       },
       true, " "},
      {"source typed, names no file",
       [&](FakeView& v) {
         v.Retype(Box::Target, "page.html");
         v.Retype(Box::Source, missing);
       },
       false, "page.html"},
      {"source typed with a trailing space",
       [&](FakeView& v) {
         v.Retype(Box::Target, "");
         v.Retype(Box::Source, ball + " ");
       },
       false, ball + ".html"},
      {"browse, file chosen",
       [&](FakeView& v) {
         v.Retype(Box::Target, "page.html");
         v.dialog.answers.push_back(box);
         v.Person().BrowseClicked();
       },
       true, box + ".html"},
      {"browse, the file already in the box chosen",
       [&](FakeView& v) {
         v.Retype(Box::Target, "page.html");
         v.convertEnabled = false;
         v.dialog.answers.push_back(Sample());
         v.Person().BrowseClicked();
       },
       true, Sample() + ".html"},
      {"browse cancelled, source names no file",
       [&](FakeView& v) {
         v.Retype(Box::Source, missing);
         v.dialog.answers.push_back(number::CancelSelected);
         v.Person().BrowseClicked();
       },
       false, Sample() + ".html"},
      {"browse fails otherwise, before any choice",
       [&](FakeView& v) {
         v.dialog.answers.push_back(number::InvalidProcedureCall);
         v.Person().BrowseClicked();
       },
       false, ".html"},
      {"target emptied by hand, then a source that names a file",
       [&](FakeView& v) {
         v.Retype(Box::Target, "");
         v.Retype(Box::Source, box);
       },
       true, box + ".html"},
  };
  for (const auto& row : rows) {
    File("velmora.pov");
    FakeView& view = Open();
    row.act(view);
    EXPECT_EQ(view.convertEnabled, row.convertEnabled) << row.row;
    EXPECT_EQ(view.Text(Box::Target), row.target) << row.row;
  }
}

TEST_F(FormTest, ConvertingTakesTheBoxesAsTheyAreAndIsBusyUntilDone) {
  File("velmora.pov");
  FakeView& view = Open();
  view.SetText(Box::Target, " page.html ");
  view.SetText(Box::Style, "");

  view.Person().ConvertClicked();
  ASSERT_TRUE(run_.WaitStarted());
  EXPECT_EQ(view.panels[2], "Processing...");
  EXPECT_TRUE(view.busy);
  // Whatever reaches the form meanwhile starts nothing: no second run, no dialog, no drop.
  view.Person().ConvertClicked();
  view.Person().BrowseClicked();
  EXPECT_FALSE(view.Person().FileDragged(Sample())) << "a file dropped during the run";
  EXPECT_TRUE(view.dialog.shownWith.empty());

  run_.Release();
  ASSERT_TRUE(view.RunPosted());
  EXPECT_EQ(view.panels[2], "Done");
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(run_.calls, (std::vector<HeldRun::Call>{{Sample(), " page.html ", ""}}));

  view.SetText(Box::Style, "other.css");
  EXPECT_EQ(view.panels[2], "Done") << "editing a box leaves \"Done\" alone";
  Convert(view);
  EXPECT_EQ(run_.calls.size(), 2u);
  EXPECT_EQ(view.panels[2], "Done");
}

// The box's title is the error's number; its text the description and, on a second line,
// the file concerned: the page when the page failed, the scene otherwise.
TEST_F(FormTest, AFailedRunShowsItsErrorAndFileAndLeavesTheWindowAsItWas) {
  const std::string scene = File("velmora.pov");
  const std::string page = scene + ".html";
  const struct {
    platform::Error error;
    std::string target;
    std::string text;
  } cases[] = {
      {{76, page, "Path not found"}, page, "Path not found\n" + page},
      {{53, scene, "File not found"}, page, "File not found\n" + scene},
      {{6, "HighlightLines", "Overflow"}, page, "Overflow\n" + scene},
      {{75, "two\nlines", "Path/File access error"},
       "two\nlines",
       "Path/File access error\ntwo\\nlines"},
      {{75, "", "Path/File access error"}, "", "Path/File access error"},
  };
  for (const auto& c : cases) {
    run_.failure = c.error;
    FakeView& view = Open();
    view.SetText(Box::Target, c.target);
    Convert(view);
    ASSERT_EQ(view.shown.size(), 1u) << c.text;
    EXPECT_EQ(view.shown[0].title, std::to_string(c.error.Number())) << c.text;
    EXPECT_EQ(view.shown[0].text, c.text);
    EXPECT_EQ(view.shown[0].panel2, "") << c.text;
    EXPECT_EQ(view.panels[2], "") << c.text << ": never \"Done\" after a failure";
    EXPECT_FALSE(view.busy) << c.text;
    EXPECT_EQ(view.Text(Box::Source), scene) << c.text;
    EXPECT_EQ(view.Text(Box::Target), c.target) << c.text;
    EXPECT_TRUE(view.convertEnabled) << c.text;
    EXPECT_EQ(exits_, 0) << c.text;
  }
}

TEST_F(FormTest, EscapeFileExitAndClosingDuringARunEndTheProgram) {
  File("velmora.pov");
  FakeView& view = Open();
  EXPECT_FALSE(view.Person().KeyPreview('a')) << "other keys pass on";
  EXPECT_FALSE(view.Person().KeyPreview('\r'));
  EXPECT_EQ(exits_, 0);
  EXPECT_TRUE(view.Person().KeyPreview(27));
  EXPECT_EQ(exits_, 1) << "Esc";
  view.Person().ExitChosen();
  EXPECT_EQ(exits_, 2) << "File, Exit";
  EXPECT_TRUE(view.Person().CloseAsked()) << "closing when idle just closes";
  EXPECT_EQ(exits_, 2);

  view.Person().ConvertClicked();
  ASSERT_TRUE(run_.WaitStarted());
  EXPECT_TRUE(view.Person().KeyPreview(27));
  view.Person().ExitChosen();
  EXPECT_FALSE(view.Person().CloseAsked()) << "a run cannot be left half-way";
  EXPECT_EQ(exits_, 5) << "Esc, File, Exit and closing during the run";
  run_.Release();
  ASSERT_TRUE(view.RunPosted());
}

TEST_F(FormTest, AFileDroppedIsTakenAsIfBrowsedTo) {
  const std::string ball = File("ball.pov");
  FakeView& view = Open();
  view.Retype(Box::Source, program_.File("missing.pov"));
  view.Retype(Box::Target, "mine.html");
  EXPECT_FALSE(view.Person().FileDragged(program_.File("gone.pov")));
  ASSERT_TRUE(view.Person().FileDragged(ball));
  view.Person().FileDropped(ball);
  EXPECT_EQ(view.Text(Box::Source), ball);
  EXPECT_EQ(view.Text(Box::Target), ball + ".html");
  EXPECT_TRUE(view.convertEnabled);
}

}  // namespace
