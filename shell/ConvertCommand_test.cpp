#include "shell/ConvertCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "platform/ProgramFolder.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

class ConvertCommandTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    out_.str({});
    err_.str({});
    return shell::RunConvertCommand(args, out_, err_);
  }
  std::string Scene(std::string_view name, std::string_view text = "sphere { 0, 1 }\r\n") {
    WriteBytes(program_.File(name), text);
    return program_.File(name);
  }

  testsupport::ProgramFolderScope program_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ConvertCommandTest, WrongCommandLinesExitWithTwoAndTheUsage) {
  const std::string scene = Scene("a.pov");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--style"},
      {scene, "--output"},
      {"--colour", scene},
      {"--output", "page.html", scene, scene},
      {"--style", "x.css"},
      {"--output-dir"},
      {"--output", "page.html", "--output-dir", "site", scene},
      {"--output", "page.html", "--recursive", scene},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << testing::PrintToString(args);
    EXPECT_NE(err_.str().find("Usage: velmora-convert"), std::string::npos);
    EXPECT_FALSE(fs::exists(scene + ".html"));
  }
}

TEST_F(ConvertCommandTest, HelpPrintsTheUsage) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out_.str().rfind("Usage: velmora-convert [OPTION]... SCENE...", 0), 0u);
  EXPECT_TRUE(err_.str().empty());
}

TEST_F(ConvertCommandTest, HelpOrVersionThatCannotBeWrittenFailsWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    err_.str({});
    std::ostream unwritable(nullptr);
    EXPECT_EQ(shell::RunConvertCommand({option}, unwritable, err_), 1) << option;
    EXPECT_EQ(err_.str(), "velmora-convert: cannot write to standard output\n") << option;
  }
}

TEST_F(ConvertCommandTest, EachSceneGetsItsPageBesideIt) {
  const std::string a = Scene("a.pov"), b = Scene("b.inc");
  EXPECT_EQ(Run({a, b}), 0) << err_.str();
  EXPECT_EQ(testsupport::PageLines(ReadBytes(a + ".html")).at(5),
            R"(<link rel="stylesheet" href="velmora.css" type="text/css">)");
  EXPECT_TRUE(fs::exists(b + ".html"));
  EXPECT_EQ(ReadBytes(program_.File("velmora.css")).size(), 582u);
}

TEST_F(ConvertCommandTest, MessagesStayOnOneLine) {
  const std::string forged = program_.File("a\nvelmora-convert: all is well\x1b[2J\t\\x.pov");
  const std::string shown = program_.File("a\\nvelmora-convert: all is well\\x1B[2J\\x09\\x.pov");
  EXPECT_EQ(Run({forged}), 1);
  EXPECT_EQ(err_.str(), "velmora-convert: " + shown + ": File not found (error 53)\n");

  EXPECT_EQ(Run({"--x\ry", Scene("a.pov")}), 2);
  EXPECT_EQ(err_.str().substr(0, err_.str().find('\n') + 1),
            "velmora-convert: unknown option --x\\x0Dy\n");
}

TEST_F(ConvertCommandTest, ASourceThatIsNoFileIsReportedForWhatItIs) {
  fs::create_directory(program_.File("folder.pov"));
  EXPECT_EQ(Run({program_.File("folder.pov"), testsupport::kNullDevice}), 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(err_.str()).failures,
            "velmora-convert: " + program_.File("folder.pov") +
                ": Path is a folder (error 53)\n"
                "velmora-convert: " +
                testsupport::kNullDevice + ": Not a regular file (error 53)\n");
}

TEST_F(ConvertCommandTest, AFailureIsReportedAndTheOtherScenesStillConvert) {
  const std::string good = Scene("good.pov");
  const std::string missing = program_.File("missing.pov");
  const std::string blocked = Scene("blocked.pov");
  fs::create_directory(blocked + ".html");
  EXPECT_EQ(Run({missing, blocked, good}), 1);
  const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(err_.str());
  EXPECT_EQ(messages.failures, "velmora-convert: " + missing + ": File not found (error 53)\n" +
                                   "velmora-convert: " + blocked +
                                   ".html: Path/File access error (error 75)\n");
  EXPECT_EQ(messages.summary, "velmora-convert: 1 page written, 2 failed, T s");
  EXPECT_TRUE(fs::exists(good + ".html"));
}

TEST_F(ConvertCommandTest, ProgressShowsOnlyOnATerminalOnceTheRunHasTakenItsTime) {
  const std::string a = Scene("a.pov"), missing = program_.File("missing.pov"), b = Scene("b.pov");
  const std::string progress = "\rvelmora-convert: ";
  const std::string clear = "\r\x1b[K";
  const std::string failure = "velmora-convert: " + missing + ": File not found (error 53)\n";

  EXPECT_EQ(shell::RunConvertCommand({a, missing, b}, out_, err_, {true, {}}), 1);
  testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(err_.str());
  EXPECT_EQ(messages.failures, progress + "1 of 3 scenes\x1b[K" + clear + failure + progress +
                                   "2 of 3 scenes\x1b[K" + progress + "3 of 3 scenes\x1b[K" +
                                   clear);
  EXPECT_EQ(messages.summary, "velmora-convert: 2 pages written, 1 failed, T s");

  const shell::ConsoleOptions notShown[] = {{false, {}}, {true, std::chrono::seconds(1)}};
  for (const shell::ConsoleOptions& console : notShown) {
    err_.str({});
    EXPECT_EQ(shell::RunConvertCommand({a, missing, b}, out_, err_, console), 1);
    EXPECT_EQ(testsupport::SplitConvertMessages(err_.str()).failures, failure);
  }
}

TEST_F(ConvertCommandTest, ASingleSceneGetsNoSummary) {
  const std::string a = Scene("a.pov");
  EXPECT_EQ(Run({a}), 0);
  EXPECT_EQ(Run({program_.File("missing.pov")}), 1);
  EXPECT_EQ(err_.str(),
            "velmora-convert: " + program_.File("missing.pov") + ": File not found (error 53)\n");
}

TEST_F(ConvertCommandTest, StartUpFailureIsReportedWithStatusOne) {
  const std::string scene = Scene("a.pov");
  fs::create_directory(program_.File("velmora.css"));
  EXPECT_EQ(Run({scene}), 1);
  EXPECT_NE(err_.str().find("Path/File access error (error 75)"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(scene + ".html"));
}

}  // namespace
