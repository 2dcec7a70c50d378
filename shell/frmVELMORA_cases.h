// The form's load steps, its state table, its failure cases and dropped files, written once for
// every view the tests put under the form: the view double (frmVELMORA_test.cpp, every build) and
// the Qt window (QtWindow_test.cpp). Each test file drives its window through a FormDriver of its
// own; the doubles of the dialog and of the conversion run serve both.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Error.h"
#include "platform/OpenFileDialog.h"
#include "platform/WindowView.h"
#include "shell/frmVELMORA.h"

namespace formcases {

using platform::Box;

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

// A message box as the window showed it.
struct ShownBox {
  std::string title;
  std::string text;
  std::string panel2;  // what the status bar said while the box was up
};

// A conversion run that blocks on the window's run thread until the test lets it go, then
// returns or raises `failure`. It gives up after a few seconds, so that a window that ran it
// on the thread of its events would fail the test instead of hanging it.
class HeldRun {
 public:
  struct Call {
    std::string source, target, style;
    bool operator==(const Call&) const = default;
  };
  std::optional<platform::Error> failure;

  WindowServices::ConversionRun Service() {
    return [this](const std::string& source, const std::string& target, const std::string& style) {
      {
        const std::lock_guard lock(mutex_);
        calls_.push_back({source, target, style});
      }
      started_.release();
      if (!released_.try_acquire_for(std::chrono::seconds(5))) ADD_FAILURE() << "never released";
      if (failure) throw *failure;
    };
  }
  // Whether a run got under way.
  bool WaitStarted() { return started_.try_acquire_for(std::chrono::seconds(6)); }
  void Release() { released_.release(); }
  std::vector<Call> Calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::counting_semaphore<8> started_{0};  // a second run must not break the double
  std::binary_semaphore released_{0};
};

// A window under the form as a test drives it, whatever its view.
class FormDriver {
 public:
  virtual ~FormDriver() = default;

  virtual std::string ProgramFolder() = 0;
  // The path of `name` in the program folder, made to exist, gone or as it is.
  virtual std::string MakeFile(std::string_view name) = 0;
  virtual void RemoveFile(std::string_view name) = 0;
  virtual std::string PathOf(std::string_view name) = 0;
  // A fresh window over the program folder, whose runs are held and raise `failure` when
  // there is one.
  virtual void OpenWindow(std::optional<platform::Error> failure) = 0;
  // The box emptied and `text` typed into it key by key.
  virtual void Retype(Box box, const std::string& text) = 0;
  // The box given `text` whole, control characters included.
  virtual void Fill(Box box, const std::string& text) = 0;
  // The dialog that the browse button shows, and the click.
  virtual FakeDialog& Dialog() = 0;
  virtual void ClickBrowse() = 0;
  // Convert clicked, and the run let go and ended.
  virtual void ConvertHeld() = 0;
  // The file `path` dragged onto the window and dropped there; whether the window took it.
  virtual bool Drop(const std::string& path) = 0;

  virtual std::string BoxText(Box box) = 0;
  virtual bool ConvertEnabled() = 0;
  // Panels counted from 1, as the status bar shows them.
  virtual std::string PanelText(int position) = 0;
  virtual bool SourceHasFocus() = 0;
  virtual std::vector<ShownBox> ShownBoxes() = 0;
  // Whether the window takes a person's input for its boxes.
  virtual bool TakesInput() = 0;
  virtual int Exits() = 0;
};

// The window as it opens, over a program folder with its sample scene or without, and the
// dialog as browsing shows it.
inline void ExpectLoadSteps(FormDriver& window) {
  const std::string sample = window.PathOf("velmora.pov");
  for (bool sampleThere : {true, false}) {
    SCOPED_TRACE(sampleThere ? "the sample scene there" : "no sample scene");
    if (sampleThere) window.MakeFile("velmora.pov");
    if (!sampleThere) window.RemoveFile("velmora.pov");
    window.OpenWindow(std::nullopt);
    EXPECT_EQ(window.BoxText(Box::Source), sample);
    EXPECT_EQ(window.ConvertEnabled(), sampleThere);
    EXPECT_EQ(window.BoxText(Box::Target), sampleThere ? sample + ".html" : "");
    EXPECT_EQ(window.BoxText(Box::Style), "velmora.css");
    EXPECT_EQ(window.PanelText(1), "");
    EXPECT_EQ(window.PanelText(2), "") << "not the design-time text";
    EXPECT_TRUE(window.SourceHasFocus());

    window.Dialog().answers.push_back(platform::ErrorNumber::CancelSelected);
    window.ClickBrowse();
    ASSERT_EQ(window.Dialog().shownWith.size(), 1u);
    const platform::OpenFileSettings& settings = window.Dialog().shownWith[0];
    EXPECT_EQ(settings.dialogTitle, "Select a file");
    EXPECT_EQ(settings.initDir, window.ProgramFolder());
    EXPECT_EQ(settings.filter,
              "POV Scene File (*.pov)|*.pov|POV Include File (*.inc)|*.inc|All Files (*.*)|*.*");
    EXPECT_EQ(settings.filterIndex, 1);
    EXPECT_EQ(settings.flags, 4100);
  }
}

// The window's states, row by row: what a person does, then Convert and the target box.
inline void ExpectStateTable(FormDriver& window) {
  const std::string ball = window.MakeFile("ball.pov");
  const std::string box = window.MakeFile("box.inc");
  const std::string missing = window.PathOf("missing.pov");
  const std::string late = window.PathOf("late.pov");
  const std::string sample = window.MakeFile("velmora.pov");
  const struct {
    const char* row;
    std::function<void(FormDriver&)> act;
    bool convertEnabled;
    std::string target;
  } rows[] = {
      {"source typed, names a file, empty target",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "");
         w.Retype(Box::Source, ball);
       },
       true, ball + ".html"},
      {"source typed, names a file, target held text",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "page.html");
         w.Retype(Box::Source, ball);
       },
       true, "page.html"},
      {"source typed, names a file, target a single space",
       [&](FormDriver& w) {
         w.Retype(Box::Target, " ");
         w.Retype(Box::Source, ball);
       },
       true, " "},
      {"source typed, names no file",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "page.html");
         w.Retype(Box::Source, missing);
       },
       false, "page.html"},
      {"source typed with a trailing space",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "");
         w.Retype(Box::Source, ball + " ");
       },
       false, ball + ".html"},
      {"browse, file chosen",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "page.html");
         w.Dialog().answers.push_back(box);
         w.ClickBrowse();
       },
       true, box + ".html"},
      // The source box's text stays as it was, so no source check runs.
      {"browse, the file in the box chosen, made since it was typed",
       [&](FormDriver& w) {
         w.Retype(Box::Source, late);
         w.MakeFile("late.pov");
         w.Dialog().answers.push_back(late);
         w.ClickBrowse();
       },
       true, late + ".html"},
      {"browse cancelled, source names no file",
       [&](FormDriver& w) {
         w.Retype(Box::Source, missing);
         w.Dialog().answers.push_back(platform::ErrorNumber::CancelSelected);
         w.ClickBrowse();
       },
       false, sample + ".html"},
      {"browse cancelled, source names a file",
       [&](FormDriver& w) {
         w.Dialog().answers.push_back(platform::ErrorNumber::CancelSelected);
         w.ClickBrowse();
       },
       true, sample + ".html"},
      {"browse fails otherwise, before any choice",
       [&](FormDriver& w) {
         w.Dialog().answers.push_back(platform::ErrorNumber::InvalidProcedureCall);
         w.ClickBrowse();
       },
       false, ".html"},
      {"target and stylesheet edited",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "elsewhere.html");
         w.Retype(Box::Style, "");
       },
       true, "elsewhere.html"},
      {"target emptied by hand, then a source that names a file",
       [&](FormDriver& w) {
         w.Retype(Box::Target, "");
         w.Retype(Box::Source, box);
       },
       true, box + ".html"},
  };
  for (const auto& row : rows) {
    window.OpenWindow(std::nullopt);
    row.act(window);
    EXPECT_EQ(window.ConvertEnabled(), row.convertEnabled) << row.row;
    EXPECT_EQ(window.BoxText(Box::Target), row.target) << row.row;
  }
}

// Whatever a run raises shows in a box whose title is the error's number and whose text is
// the description and, on a second line, the file concerned: the page when the page failed,
// the scene otherwise. The window stays as it was and takes input again.
inline void ExpectFailuresShown(FormDriver& window) {
  const std::string scene = window.MakeFile("velmora.pov");
  const std::string page = scene + ".html";
  const struct {
    platform::Error error;
    std::string target;
    std::string text;
  } cases[] = {
      {{76, page, "Path not found"}, page, "Path not found\n" + page},
      {{75, page, "The page would replace its own scene"},
       page,
       "The page would replace its own scene\n" + page},
      {{53, scene, "File not found"}, page, "File not found\n" + scene},
      {{53, scene, "Not a regular file"}, page, "Not a regular file\n" + scene},
      {{6, "HighlightLines", "Overflow"}, page, "Overflow\n" + scene},
      {{75, "two\nlines", "Path/File access error"},
       "two\nlines",
       "Path/File access error\ntwo\\nlines"},
      {{75, "", "Path/File access error"}, "", "Path/File access error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    window.OpenWindow(c.error);
    window.Fill(Box::Target, c.target);
    window.ConvertHeld();
    const std::vector<ShownBox> shown = window.ShownBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, std::to_string(c.error.Number()));
    EXPECT_EQ(shown[0].text, c.text);
    EXPECT_EQ(shown[0].panel2, "");
    EXPECT_EQ(window.PanelText(2), "") << "never \"Done\" after a failure";
    EXPECT_EQ(window.BoxText(Box::Source), scene);
    EXPECT_EQ(window.BoxText(Box::Target), c.target);
    EXPECT_TRUE(window.ConvertEnabled());
    EXPECT_TRUE(window.TakesInput());
    EXPECT_EQ(window.Exits(), 0);
  }
}

// A file dropped on the window is taken as if browsed to, when it exists.
inline void ExpectDroppedFileTaken(FormDriver& window) {
  const std::string ball = window.MakeFile("ball.pov");
  const std::string missing = window.PathOf("missing.pov");
  window.OpenWindow(std::nullopt);
  window.Retype(Box::Source, missing);
  window.Retype(Box::Target, "mine.html");

  EXPECT_FALSE(window.Drop(window.PathOf("gone.pov"))) << "a missing file";
  EXPECT_EQ(window.BoxText(Box::Source), missing);
  EXPECT_EQ(window.BoxText(Box::Target), "mine.html");

  EXPECT_TRUE(window.Drop(ball));
  EXPECT_EQ(window.BoxText(Box::Source), ball);
  EXPECT_EQ(window.BoxText(Box::Target), ball + ".html");
  EXPECT_TRUE(window.ConvertEnabled());
}

}  // namespace formcases
