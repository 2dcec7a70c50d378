/*
 * Exercises start-up and conversion on real files, with a temporary program folder standing in for
 * the installed one. The start-up tests call Main repeatedly after editing, removing or blocking
 * its files and check what it rewrites, keeps or raises. The conversion tests run Main first,
 * because the runs need its word lists, then compare the written page, or the error and the
 * untouched files, with what the scene calls for.
 */
#include "shell/modMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "convert/ConversionRun.h"
#include "convert/modFileIO.h"
#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

int StartUpError() { return testsupport::ErrorNumberOf(modMain::Main); }

TEST(Main, FirstStartWritesTheStyleSheetAndLaterStartsKeepTheUsersOne) {
  testsupport::ProgramFolderScope program;
  modMain::Main();
  ASSERT_NE(modMain::objFSO, nullptr);
  EXPECT_EQ(ReadBytes(program.File("velmora.css")).size(), 580u);
  EXPECT_NE(ReadBytes(program.File("velmora-site.css")).find("strong.POVcomment"),
            std::string::npos);

  for (const char* name : {"velmora.css", "velmora-site.css"}) {
    SCOPED_TRACE(name);
    // The empty string matters: a stylesheet of 0 bytes still exists, so start-up must not take it
    // for a missing one and fill it again.
    for (std::string edited : {std::string("pre { color: red }\r\n"), std::string()}) {
      WriteBytes(program.File(name), edited);
      modMain::Main();
      EXPECT_EQ(ReadBytes(program.File(name)), edited);
    }
  }
}

TEST(Main, StyleSheetThatCannotBeWrittenFailsStartUp) {
  testsupport::ProgramFolderScope program;
  modMain::Main();  // the list files are in place now
  fs::remove(program.File("velmora.css"));
  // A folder under the stylesheet's name is not a file, so Main is expected to try writing it and
  // fail there, not to accept the name as present.
  fs::create_directory(program.File("velmora.css"));
  EXPECT_EQ(StartUpError(), platform::ErrorNumber::PathFileAccessError);
}

TEST(Main, ProgramFolderThatCannotBeWrittenFailsStartUp) {
  testsupport::ProgramFolderScope program;
  // The parent folder exists but this one doesn't, so the first write has nowhere to go. Start-up
  // has to report that and not create the folder, as the last check confirms.
  platform::SetProgramFolder(program.File("no such folder"));
  EXPECT_EQ(StartUpError(), platform::ErrorNumber::PathNotFound);
  EXPECT_FALSE(fs::exists(program.File("no such folder")));
}

TEST(Main, DefaultsProgramWritesWhatAFirstStartWrites) {
  testsupport::ProgramFolderScope program;
  modMain::Main();
  testsupport::TempFolder shipped;
  testsupport::ProgramOutcome outcome = testsupport::RunProgram(
      VELMORA_DEFAULTS_EXE, {platform::Utf8Of(shipped.Path())}, shipped.Path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Compares byte for byte, so the defaults program and Main cannot drift apart in any of the four
  // files.
  for (const char* name : {"keywords.txt", "operators.txt", "velmora.css", "velmora-site.css"}) {
    EXPECT_EQ(ReadBytes(shipped.File(name)), ReadBytes(program.File(name))) << name;
  }
}

TEST(Main, AMissingFileInAProgramFolderThatCannotBeWrittenNamesTheFolder) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes into every folder";
  testsupport::ProgramFolderScope program;
  modMain::Main();
  const fs::path folder = program.Folder().Path();
  for (const char* missing : {"keywords.txt", "operators.txt", "velmora.css", "velmora-site.css"}) {
    SCOPED_TRACE(missing);
    // Removing a file needs write permission on its folder, so this precedes the permission
    // change.
    fs::remove(program.File(missing));
    // Read and search rights remain, so Main can still find and read the other three files; only
    // creating the missing one is refused.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    auto error = testsupport::ErrorOf(modMain::Main);
    // Restored before the assertions, since a failing ASSERT returns from the test at once and
    // would leave a folder that cannot be emptied.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Number(), platform::ErrorNumber::PermissionDenied);
    EXPECT_EQ(error->Source(), folder.string());
    EXPECT_EQ(error->Description(),
              "Program folder cannot be written (" + std::string(missing) + " is missing)");
    // Needed for the next round as well: were keywords.txt still absent, the operators.txt round
    // would have two files missing and could report the wrong one.
    modMain::Main();  // writable again: the file is back
  }
}

class RunConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { modMain::Main(); }

  // Uses the same two paths on every call, so a second call in one test overwrites the first scene
  // and its page.
  std::string Convert(std::string_view scene) {
    WriteBytes(program_.File("scene.pov"), scene);
    modMain::RunConversion(program_.File("scene.pov"), program_.File("scene.pov.html"),
                           "velmora.css");
    return ReadBytes(program_.File("scene.pov.html"));
  }

  testsupport::ProgramFolderScope program_;
};

TEST_F(RunConversionTest, SecondRunHoldsOnlyTheSecondScene) {
  // Three lines go in first, so lists or text kept between runs would show up beside the single
  // torus line.
  Convert("sphere { <0, 1, 0>, 1 }\r\nbox { 0, 1 }\r\nplane { y, 0 }\r\n");
  std::string page = Convert("torus { 1, 0.25 }\r\n");
  EXPECT_EQ(testsupport::PageText(page), std::vector<std::string>{"torus { 1, 0.25 }"});
}

TEST_F(RunConversionTest, FailedRunLeavesTheEarlierPage) {
  const std::string earlier = Convert("sphere { 0, 1 }\r\n");
  // With the scene gone the run fails while reading, before there is anything to write to the
  // page.
  fs::remove(program_.File("scene.pov"));
  EXPECT_THROW(modMain::RunConversion(program_.File("scene.pov"), program_.File("scene.pov.html"),
                                      "velmora.css"),
               platform::Error);
  EXPECT_EQ(ReadBytes(program_.File("scene.pov.html")), earlier);
}

TEST_F(RunConversionTest, APageNeverReplacesItsOwnScene) {
  const std::string scene = "sphere { 0, 1 }\r\n";
  WriteBytes(program_.File("scene.pov"), scene);
  // The folder has to exist for "sub/../scene.pov" to resolve on systems that walk the path step
  // by step.
  fs::create_directory(program_.File("sub"));
  if (!testsupport::kOnWindows) fs::create_symlink("scene.pov", program_.File("link.pov"));
  fs::create_hard_link(program_.File("scene.pov"), program_.File("hard.pov"));
  // Each pair reaches one file by two routes: the same path, a detour, doubled separators, a
  // symbolic link or a hard link. Comparing path texts would catch only the first, so the refusal
  // has to rest on which file a path leads to.
  const struct {
    const char* source;
    std::string target;
  } cases[] = {
      {"scene.pov", program_.File("scene.pov")},
      {"scene.pov", program_.File("sub/../scene.pov")},
      {"scene.pov", program_.Folder().Path().string() + "//./scene.pov"},
      {"scene.pov", program_.File("link.pov")},
      {"scene.pov", program_.File("hard.pov")},
      {"link.pov", program_.File("scene.pov")},
      {"hard.pov", program_.File("link.pov")},
  };
  // The names before any run; a temporary file left behind by a refused run would make the later
  // listing differ.
  const auto before = testsupport::FileNames(program_.Folder().Path());
  for (const auto& c : cases) {
    // True for three of the seven pairs, which need link.pov; the other four run on Windows too.
    const bool throughTheLink =
        std::string_view(c.source) == "link.pov" || c.target == program_.File("link.pov");
    if (testsupport::kOnWindows && throughTheLink) continue;  // kNoSymbolicLinksUnderWine
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    auto error = testsupport::ErrorOf(
        [&] { modMain::RunConversion(program_.File(c.source), c.target, "velmora.css"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Number(), platform::ErrorNumber::PathFileAccessError);
    EXPECT_EQ(error->Description(), convert::kOwnSceneRefusal);
    // The target comes back exactly as it was passed, not resolved, which is what FailedRunPath
    // compares with.
    EXPECT_EQ(error->Source(), c.target);
    EXPECT_EQ(ReadBytes(program_.File("scene.pov")), scene);
    if (!testsupport::kOnWindows) {
      // Replacing the link with a page would leave scene.pov intact yet turn link.pov into a plain
      // file, which the byte check above would miss.
      EXPECT_TRUE(fs::is_symlink(program_.File("link.pov")));
    }
    EXPECT_EQ(testsupport::FileNames(program_.Folder().Path()), before);
  }
  // A copy is another file, and gets its page.
  fs::copy_file(program_.File("scene.pov"), program_.File("copy.pov"));
  modMain::RunConversion(program_.File("scene.pov"), program_.File("copy.pov"), "velmora.css");
  EXPECT_EQ(testsupport::PageText(ReadBytes(program_.File("copy.pov"))),
            std::vector<std::string>{"sphere { 0, 1 }"});
  EXPECT_EQ(ReadBytes(program_.File("scene.pov")), scene);
}

TEST_F(RunConversionTest, EmptySceneGivesAPageWithAnEmptyPre) {
  std::string page = Convert("");
  // No scene line is shown, so all 13 lines are the page's own frame.
  EXPECT_EQ(testsupport::PageLines(page).size(), 13u);
  EXPECT_TRUE(testsupport::PageText(page).empty());
}

TEST_F(RunConversionTest, LargeSceneConvertsCompletely) {
  std::string scene;
  for (int i = 0; i < 300000; ++i)
    scene.append("<").append(std::to_string(i)).append(", 0, 1>,\r\n");
  std::vector<std::string> shown = testsupport::PageText(Convert(scene));
  // Stops the test on a wrong count, because back() on an empty vector is undefined.
  ASSERT_EQ(shown.size(), 300000u);
  EXPECT_EQ(shown.back(), "<299999, 0, 1>,");
}

}  // namespace
