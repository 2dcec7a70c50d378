/*
 * Runs the whole convert command inside the test process on real files, and checks the exit
 * status, the text on both streams and the files left behind. Status 0 stands for a run without
 * failures, 1 for one where something failed, and 2 for a wrong command line. The base fixture
 * holds the folder and the two streams, and a derived one adds a small site of scenes and
 * includes. Where scenes may be converted one by one or several at once, a test passes a policy
 * for each and holds both to the same result.
 */
#include "shell/ConvertCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "convert/ConversionPolicy.h"
#include "platform/ProgramFolder.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// GoogleTest builds a new fixture for each test, so the streams start empty there; within a test
// they keep their text until something clears them.
class ConvertCommandTest : public ::testing::Test {
 protected:
  // Clears both streams first, so that a test reads the text of this run alone. Tests that need
  // console options or a policy call RunConvertCommand directly and clear err_ themselves.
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
  // The rows fail for a missing scene, a missing value, an unknown option or options that exclude
  // each other. The same scene given twice still counts as two for --output.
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
    // Where a row names a scene it is a real one, so a page beside it would show that converting
    // began before the line was refused.
    EXPECT_FALSE(fs::exists(scene + ".html"));
  }
}

TEST_F(ConvertCommandTest, HelpPrintsTheUsage) {
  EXPECT_EQ(Run({"--help"}), 0);
  // A search by rfind from position 0 can match only at the start, so nothing may come before the
  // usage.
  EXPECT_EQ(out_.str().rfind("Usage: velmora-convert [OPTION]... SCENE...", 0), 0u);
  EXPECT_TRUE(err_.str().empty());
  // A Windows path has no one root to start from.
  const std::string fullPathScene = testsupport::kOnWindows
                                        ? "a SCENE given with \"..\" or a full path lands\n"
                                        : "a SCENE given with \"..\" or from \"/\" lands in DIR\n";
  EXPECT_NE(out_.str().find(fullPathScene), std::string::npos) << out_.str();
}

TEST_F(ConvertCommandTest, HelpOrVersionThatCannotBeWrittenFailsWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    err_.str({});
    // A stream without a buffer has badbit set from the start, so every write to it fails.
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
  // Pins the length of the whole stylesheet: a change to its text has to change this number too.
  EXPECT_EQ(ReadBytes(program_.File("velmora.css")).size(), 580u);
}

TEST_F(ConvertCommandTest, MessagesStayOnOneLine) {
  // The name holds a newline followed by what looks like a message of the program, then the
  // sequence that clears a terminal. Printed raw it would fake a second line, so the newline is
  // shown as \n, the escape as \x1B and the tab as \x09, while the backslash stays single.
  const std::string forged = program_.File("a\nvelmora-convert: all is well\x1b[2J\t\\x.pov");
  const std::string shown = program_.File("a\\nvelmora-convert: all is well\\x1B[2J\\x09\\x.pov");
  EXPECT_EQ(Run({forged}), 1);
  EXPECT_EQ(err_.str(), "velmora-convert: " + shown + ": File not found (error 53)\n");

  EXPECT_EQ(Run({"--x\ry", Scene("a.pov")}), 2);
  // Compares the first line alone, because the usage follows the problem of a wrong command line.
  EXPECT_EQ(err_.str().substr(0, err_.str().find('\n') + 1),
            "velmora-convert: unknown option --x\\x0Dy\n");
}

TEST_F(ConvertCommandTest, ASourceThatIsNoFileIsReportedForWhatItIs) {
  fs::create_directory(program_.File("folder.pov"));
  // Without --recursive a folder is a failed scene. It shares number 53 with a missing file but
  // has its own text, as has the null device, which exists but is not a regular file.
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
  // A folder that already has the page's name keeps the page from being written, so the message
  // names the page and not the scene.
  fs::create_directory(blocked + ".html");
  // The good scene comes last, so its page shows that the two failures before it did not end the
  // run.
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
  // The carriage return in front, with no newline after the text, makes each progress line
  // overwrite the one before.
  const std::string progress = "\rvelmora-convert: ";
  const std::string failure = "velmora-convert: " + missing + ": File not found (error 53)\n";

  // A terminal without the escape has the line, "velmora-convert: 1 of 3 scenes", overwritten
  // with as many spaces.
  const struct {
    bool erasesWithEscape;
    // What follows a progress line, and what removes it before other text is written. The line has
    // 17 characters up to the space after the colon and 13 in "1 of 3 scenes", hence the 30
    // spaces.
    std::string afterLine, clear;
  } terminals[] = {
      {true, "\x1b[K", "\r\x1b[K"},
      {false, "", "\r" + std::string(30, ' ') + "\r"},
  };
  for (const auto& [erasesWithEscape, afterLine, clear] : terminals) {
    SCOPED_TRACE(erasesWithEscape ? "with the escape" : "with spaces");
    err_.str({});
    EXPECT_EQ(shell::RunConvertCommand({a, missing, b}, out_, err_, {true, {}, erasesWithEscape}),
              1);
    testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(err_.str());
    // Traced: "1 of 3" follows the first scene; the failure clears that line, prints itself and is
    // followed by "2 of 3"; "3 of 3" overwrites that without a clear, and the last clear leaves an
    // empty line for the summary.
    EXPECT_EQ(messages.failures, progress + "1 of 3 scenes" + afterLine + clear + failure +
                                     progress + "2 of 3 scenes" + afterLine + progress +
                                     "3 of 3 scenes" + afterLine + clear);
    EXPECT_EQ(messages.summary, "velmora-convert: 2 pages written, 1 failed, T s");
  }

  // The first is no terminal; the second is one, but with a delay of a second, which three tiny
  // scenes are expected to stay under.
  const shell::ConsoleOptions notShown[] = {{false, {}}, {true, std::chrono::seconds(1)}};
  for (const shell::ConsoleOptions& console : notShown) {
    err_.str({});
    EXPECT_EQ(shell::RunConvertCommand({a, missing, b}, out_, err_, console), 1);
    EXPECT_EQ(testsupport::SplitConvertMessages(err_.str()).failures, failure);
  }
}

// A policy that converts `inFlight` scenes at once (none: one after another), `ahead` of them
// before the first is reported, each on `workers` workers in batches small enough for them.
convert::ConversionPolicy ScenesAtOnce(unsigned inFlight, std::size_t ahead, unsigned workers) {
  convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(workers);
  // Small enough to cut up the longer scenes of the test below: number 58 has 58 * 40 = 2320 bytes
  // of "<" alone, more than 36 times this size.
  policy.batchBytes = 64;
  policy.batchesWithoutThreads = 0;
  // No workers means one scene after another. The callers that ask for workers give at least as
  // many slots as workers.
  policy.scenes = {.slotCount = ahead, .workers = inFlight, .wakeBatch = 1};
  return policy;
}

// Many scenes in six folders, some of them failing each its own way, converted several at
// once, each page written by either way of temporary file: every page is the one a run of
// one scene at a time writes, each folder gets its stylesheet once, and the failure lines,
// the progress line and the summary come in the order of the scenes.
TEST_F(ConvertCommandTest, ScenesConvertedAtOnceReportInTheirOrderAndWriteTheSamePages) {
  const fs::path scenes = program_.File("scenes");
  std::vector<std::string> args = {"--copy-stylesheet"};
  for (int i = 0; i < 60; ++i) {
    const fs::path scene = scenes / std::to_string(i / 10) / (std::to_string(i) + ".pov");
    fs::create_directories(scene.parent_path());
    // Of the numbers 0 to 59, 9 leave remainder 3, 8 leave 5 and 8 leave 6. That makes 25 failures
    // and 35 pages.
    switch (i % 7) {
      case 3: break;  // missing
      case 5: fs::create_directory(scene); break;
      case 6:
        fs::create_directory(scene.string() + ".html");  // the page cannot be written
        [[fallthrough]];
      default:
        WriteBytes(scene.string(), "/* " + std::to_string(i) + "\r\n */ sphere { <1, 1> 2 }" +
                                       std::string(i * 40, '<') + " // \"x\"\r\n");
    }
    args.push_back(scene.string());
  }
  auto runWith = [&](const convert::ConversionPolicy& policy) {
    for (const auto& entry : fs::recursive_directory_iterator(scenes)) {
      // Removes the pages and stylesheets of the run before, so that a file this run did not write
      // cannot pass for its own. The folders that block pages are not regular files and stay.
      if (entry.is_regular_file() && entry.path().extension() != ".pov") fs::remove(entry.path());
    }
    err_.str({});
    // Progress is shown without delay, so its lines are part of the failure text that the runs are
    // compared by.
    const int status = shell::RunConvertCommand(args, out_, err_, {true, {}}, policy);
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(scenes)) {
      if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
    }
    const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(err_.str());
    return std::tuple(status, messages.failures, messages.summary, files);
  };
  const auto oneAtATime = runWith(ScenesAtOnce(0, 1, 0));
  EXPECT_EQ(std::get<0>(oneAtATime), 1);
  EXPECT_EQ(std::get<2>(oneAtATime), "velmora-convert: 35 pages written, 25 failed, T s");
  // The 43 scenes are 60 less the 9 missing ones and the 8 that are folders; the 8 whose page is
  // blocked are still files. Each of the six folders adds one stylesheet.
  EXPECT_EQ(std::get<3>(oneAtATime).size(), 43u + 35u + 6u) << "scenes, pages, stylesheets";
  for (const testsupport::TemporaryFileWay& way : testsupport::kTemporaryFileWays) {
    testsupport::TemporaryFileWayScope scope(way.named);
    for (const auto& [inFlight, ahead, workers] :
         {std::tuple{2u, 2u, 0u}, {3u, 12u, 2u}, {8u, 8u, 0u}, {8u, 32u, 1u}, {16u, 17u, 0u}}) {
      // The tuple compares status, messages and the bytes of every file at once.
      EXPECT_EQ(runWith(ScenesAtOnce(inFlight, ahead, workers)), oneAtATime)
          << inFlight << " scenes at once, " << ahead << " ahead, " << workers << " workers each, "
          << way.name;
    }
  }
}

// A page that is another scene of the run, by its name or as a hard link, is refused before
// anything is written, however many scenes the policy converts at once; that scene is
// converted from what it holds.
TEST_F(ConvertCommandTest, APageThatIsAnotherSceneOfTheRunIsRefusedAndThatSceneConverts) {
  const std::string a = Scene("a.pov");
  const std::string b = Scene("b.pov");
  const std::string c = Scene("c.pov");
  // The page name of c.pov becomes a second name of b.pov's file, so comparing paths would not
  // show the clash.
  fs::create_hard_link(b, c + ".html");
  const std::string refusal = ": The page would replace another scene of the run (error 75)\n";
  for (unsigned inFlight : {0u, 4u}) {
    // This file is both the page of a.pov and a scene of its own; it is written anew for each
    // policy.
    WriteBytes(a + ".html", "an old page\r\n");
    err_.str({});
    EXPECT_EQ(shell::RunConvertCommand({a, a + ".html", c, b}, out_, err_, {},
                                       ScenesAtOnce(inFlight, 8, 0)),
              1);
    EXPECT_EQ(
        testsupport::SplitConvertMessages(err_.str()).failures,
        "velmora-convert: " + a + ".html" + refusal + "velmora-convert: " + c + ".html" + refusal)
        << inFlight << " scenes at once";
    EXPECT_EQ(ReadBytes(a + ".html"), "an old page\r\n");
    // The old page, taken as a scene, is converted from its old text, which shows that a.pov did
    // not replace it first.
    EXPECT_EQ(testsupport::PageText(ReadBytes(a + ".html.html")),
              std::vector<std::string>{"an old page"});
    EXPECT_EQ(ReadBytes(b), "sphere { 0, 1 }\r\n");
    EXPECT_TRUE(fs::exists(b + ".html"));
  }
}

// A site of scenes and includes, one with its picture beside it.
class SiteCommandTest : public ConvertCommandTest {
 protected:
  // The index row depends on these exact bytes: the four lines of scene.pov take 21 + 64 + 22 + 23
  // = 130 bytes. wood.inc does not lie beside the scene, so it is found through the library path,
  // and colors.inc is not created at all.
  SiteCommandTest() {
    fs::create_directories(fs::path(program_.File("scenes")) / "sub");
    fs::create_directories(program_.File("lib"));
    Scene("scenes/scene.pov",
          "#include \"wood.inc\"\r\n"
          "#macro Pillar(H) cylinder { 0, y*H, 1 texture { Plank } } #end\r\n"
          "object { Pillar(2) }\r\n"
          "#include \"colors.inc\"\r\n");
    Scene("scenes/scene.png", "\x89PNG picture");
    Scene("scenes/sub/deep.pov", "sphere { 0, 1 }\r\n");
    Scene("lib/wood.inc", "#declare Plank = box { 0, 1 }\r\n");
  }
  // Folders can be given as scenes here because --site implies --recursive. The site folder is
  // left for the run to create.
  int RunSite(const convert::ConversionPolicy& policy) {
    err_.str({});
    return shell::RunConvertCommand({"--site=" + Site(), "--library-path=" + program_.File("lib"),
                                     program_.File("scenes"), program_.File("lib")},
                                    out_, err_, {}, policy);
  }
  std::string Site(std::string_view below = {}) const {
    return program_.File("site") + (below.empty() ? "" : "/" + std::string(below));
  }
};

// Every folder of the site has its index: its files with their lines, sizes, what each
// declares (linked to the line), includes (a file of no page by its name) and is included by, the
// picture beside a scene, and links to the folders below and above; the same one pages, at once or
// one by one.
TEST_F(SiteCommandTest, EveryFolderGetsAnIndexOfItsFilesWrittenAfterThem) {
  std::map<std::string, std::string> first;
  for (const convert::ConversionPolicy& policy : {ScenesAtOnce(0, 1, 0), ScenesAtOnce(4, 8, 2)}) {
    ASSERT_EQ(RunSite(policy), 0) << err_.str();
    std::map<std::string, std::string> site;
    for (const auto& entry : fs::recursive_directory_iterator(Site())) {
      if (entry.is_regular_file()) site[entry.path().string()] = ReadBytes(entry.path().string());
    }
    // The second run writes over the first one's site with nothing removed in between, and has to
    // leave the same files byte for byte.
    if (first.empty()) first = site;
    EXPECT_EQ(site, first);
  }
  const std::string root = ReadBytes(Site("index.html"));
  EXPECT_NE(root.find(R"(<a href="scenes/index.html">scenes/</a>)"), std::string::npos) << root;
  EXPECT_NE(root.find(R"(<a href="lib/index.html">lib/</a>)"), std::string::npos) << root;
  EXPECT_EQ(root.find("../index.html"), std::string::npos) << "the root has nothing above";
  const std::string scenes = ReadBytes(Site("scenes/index.html"));
  const std::string_view expected[] = {
      R"(<link rel="stylesheet" href="../velmora-site.css" type="text/css">)",
      R"(<a href="../index.html">)",
      R"(<a href="sub/index.html">sub/</a>)",
      R"(<tr><td><a href="scene.pov.html">scene.pov</a><br><img class="picture" src="scene.png" alt=""></td>)"
      R"(<td>4</td><td>130</td><td><a href="scene.pov.html#L2">Pillar</a> (macro)</td>)"
      R"(<td><a href="../lib/wood.inc.html">wood.inc</a>, colors.inc</td><td></td></tr>)",
  };
  for (std::string_view line : expected) EXPECT_NE(scenes.find(line), std::string::npos) << line;
  EXPECT_EQ(ReadBytes(Site("scenes/scene.png")), "\x89PNG picture");
  const std::string lib = ReadBytes(Site("lib/index.html"));
  // The empty cell is for includes, of which wood.inc has none; the one after it links back to the
  // scene that includes it.
  EXPECT_NE(lib.find(R"(<td><a href="wood.inc.html#L1">Plank</a> (object)</td><td></td>)"
                     R"(<td><a href="../scenes/scene.pov.html">scene.pov</a></td>)"),
            std::string::npos)
      << lib;
  const std::string page = ReadBytes(Site("scenes/scene.pov.html"));
  EXPECT_NE(page.find(R"("<a href="../lib/wood.inc.html">wood.inc</a>")"), std::string::npos);
  EXPECT_NE(page.find(R"(<a href="../lib/wood.inc.html#L1">Plank</a>)"), std::string::npos);
}

// An index.html that no run wrote is kept; one that a run wrote is written again.
TEST_F(SiteCommandTest, AnIndexOfSomeoneElseIsKept) {
  fs::create_directories(Site("lib"));
  WriteBytes(Site("lib/index.html"), "<html>my own</html>\r\n");
  ASSERT_EQ(RunSite(ScenesAtOnce(0, 1, 0)), 0) << err_.str();
  EXPECT_EQ(ReadBytes(Site("lib/index.html")), "<html>my own</html>\r\n");
  // A new scene makes the index of its folder out of date, so finding its name there proves that
  // the second run replaced the first one's index.
  Scene("scenes/sub/later.pov", "box { 0, 1 }\r\n");
  ASSERT_EQ(RunSite(ScenesAtOnce(0, 1, 0)), 0) << err_.str();
  EXPECT_NE(ReadBytes(Site("scenes/sub/index.html")).find("later.pov"), std::string::npos);
}

// A library path that is no folder is refused before anything is written.
TEST_F(SiteCommandTest, AMissingLibraryPathIsPathNotFoundBeforeAnythingIsWritten) {
  const std::string missing = program_.File("missing");
  // The first library path exists and the second does not. The status is 1, without the usage, as
  // the options themselves go together and only the file system shows the problem.
  EXPECT_EQ(Run({"--site=" + Site(), "--library-path=" + program_.File("lib"),
                 "--library-path=" + missing, program_.File("scenes")}),
            1);
  EXPECT_EQ(err_.str(), "velmora-convert: " + missing + ": Path not found (error 76)\n");
  EXPECT_FALSE(fs::exists(Site()));
}

TEST_F(ConvertCommandTest, ASingleSceneGetsNoSummary) {
  const std::string a = Scene("a.pov");
  EXPECT_EQ(Run({a}), 0);
  EXPECT_EQ(Run({program_.File("missing.pov")}), 1);
  // Run has cleared the text of the successful run, so the failure line has to be all that the
  // second one wrote, with no summary after it.
  EXPECT_EQ(err_.str(),
            "velmora-convert: " + program_.File("missing.pov") + ": File not found (error 53)\n");
}

TEST_F(ConvertCommandTest, StartUpFailureIsReportedWithStatusOne) {
  const std::string scene = Scene("a.pov");
  // A folder in the place of the stylesheet makes the run fail before it converts the scene.
  fs::create_directory(program_.File("velmora.css"));
  EXPECT_EQ(Run({scene}), 1);
  EXPECT_NE(err_.str().find("Path/File access error (error 75)"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(scene + ".html"));
}

}  // namespace
