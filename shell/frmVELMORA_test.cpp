// The window's rules against a view double that stands for the controls of any system: the
// load steps, the source check, browsing, the state table, Convert and its busy state, the
// failure box, the key preview, closing and dropped files. The same tests run on every
// build; the load steps, the state table and the failure box are written once
// (frmVELMORA_cases.h) and run against the Qt window too, whose own tests (QtWindow_test.cpp)
// use it as a person does.
#include "shell/frmVELMORA.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "shell/frmVELMORA_cases.h"
#include "testsupport/TestSupport.h"

namespace {

using formcases::FakeDialog;
using formcases::HeldRun;
using formcases::ShownBox;
using platform::Box;

constexpr auto kPatience = std::chrono::seconds(5);

// The controls as the form sees them: texts, Convert's state, the panels, the boxes shown and
// the busy state; a person's actions go to the form as a view passes them on. Tasks posted
// from the run's thread wait until the test runs them, as the window's event loop would.
class FakeView : public platform::WindowView {
 public:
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

// The fixture drives the form's shared cases through the view double.
class FormTest : public ::testing::Test, public formcases::FormDriver {
 public:
  std::string ProgramFolder() override { return program_.Folder().Path().string(); }
  std::string MakeFile(std::string_view name) override { return File(name); }
  void RemoveFile(std::string_view name) override { files_.erase(program_.File(name)); }
  std::string PathOf(std::string_view name) override { return program_.File(name); }
  void OpenWindow(std::optional<platform::Error> failure) override {
    run_.failure = std::move(failure);
    Open();
  }
  void Retype(Box box, const std::string& text) override { view_->Retype(box, text); }
  void Fill(Box box, const std::string& text) override { view_->SetText(box, text); }
  FakeDialog& Dialog() override { return view_->dialog; }
  void ClickBrowse() override { view_->Person().BrowseClicked(); }
  void ConvertHeld() override { Convert(*view_); }
  bool Drop(const std::string& path) override {
    if (!view_->Person().FileDragged(path)) return false;
    view_->Person().FileDropped(path);
    return true;
  }
  std::string BoxText(Box box) override { return view_->Text(box); }
  bool ConvertEnabled() override { return view_->convertEnabled; }
  std::string PanelText(int position) override { return view_->panels[position]; }
  bool SourceHasFocus() override { return view_->focusInSource; }
  std::vector<ShownBox> ShownBoxes() override { return view_->shown; }
  bool TakesInput() override { return !view_->busy; }
  int Exits() override { return exits_; }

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
  formcases::ExpectLoadSteps(*this);
}

TEST_F(FormTest, StateTable) { formcases::ExpectStateTable(*this); }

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
  EXPECT_EQ(run_.Calls(), (std::vector<HeldRun::Call>{{Sample(), " page.html ", ""}}));

  view.SetText(Box::Style, "other.css");
  EXPECT_EQ(view.panels[2], "Done") << "editing a box leaves \"Done\" alone";
  Convert(view);
  EXPECT_EQ(run_.Calls().size(), 2u);
  EXPECT_EQ(view.panels[2], "Done");
}

TEST_F(FormTest, AFailedRunShowsItsErrorAndFileAndLeavesTheWindowAsItWas) {
  formcases::ExpectFailuresShown(*this);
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

TEST_F(FormTest, AFileDroppedIsTakenAsIfBrowsedTo) { formcases::ExpectDroppedFileTaken(*this); }

}  // namespace
