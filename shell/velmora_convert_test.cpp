// Hostile files through the real velmora-convert program. Each test runs a copy of the
// binary from a scratch folder, since the program keeps its list files and velmora.css
// beside itself, and the scenes and pages live in a second scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "testsupport/TestSupport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::Repeated;
using testsupport::WriteBytes;

using Outcome = testsupport::ProgramOutcome;

// A realistic stretch of scene: CSG, a mesh, comments, strings, non-ASCII text, trailing
// spaces and every line end.
constexpr std::string_view kSceneBlock =
    "// A glass ball on a checkered plane, caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80\r\n"
    "#declare Ball = sphere { <0, 1, 0>, 0.5 }   \r\n"
    "difference {\n"
    "  box { -1, 1 } cylinder { -2*z, 2*z, 0.5 } /* a hole\r\n"
    "     through it */ rotate <0, clock*360, 0>\r"
    "}\r\n"
    "mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 1, <0,1,2> } }\r\n"
    "text { ttf \"crystal.ttf\" \"a < b & c > d %VELTAGLT%\" 0.1, 0 }\r\n"
    "\r\n";

std::string Error53Line(std::string_view path) {
  return "velmora-convert: " + std::string(path) + ": " +
         std::string(platform::DescriptionOf(platform::ErrorNumber::FileNotFound)) +
         " (error 53)\n";
}

// The page shows the scene's lines, and only them; a failure names the first line that
// differs rather than printing pages of megabytes.
void ExpectPageShowsScene(const std::string& page, const std::string& scene) {
  const std::vector<std::string> shown = testsupport::PageText(page);
  const std::vector<std::string> expected = testsupport::SceneLines(scene);
  ASSERT_EQ(shown.size(), expected.size()) << "lines shown by the page";
  auto [shownLine, expectedLine] = std::mismatch(shown.begin(), shown.end(), expected.begin());
  if (shownLine == shown.end()) return;
  auto start = [](const std::string& line) { return line.substr(0, 200); };
  ADD_FAILURE() << "line " << (shownLine - shown.begin() + 1)
                << " differs\n  shown:    " << start(*shownLine)
                << "\n  expected: " << start(*expectedLine);
}

#ifndef _WIN32
// How a program is run: which one, where its standard output goes, and what its process
// does before the program starts.
struct RunOptions {
  std::string exe = {};           // empty: the copy of velmora-convert
  std::string stdoutPath = {};    // empty: a file that Outcome::out is read from
  bool (*prepare)() = nullptr;    // false: the process ends with testsupport::kNotPrepared
  long* peakKilobytes = nullptr;  // gets the most memory the program held at once
};
#endif

#ifdef _WIN32
// The reason the tests of signals, of /proc and of devices such as /dev/full give on Windows.
constexpr const char* kPosixOnly = "Windows has no signals, process table or /dev devices";
#endif

class ConvertProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(VELMORA_CONVERT_EXE, exe_, fs::copy_options::overwrite_existing);
  }

#ifdef _WIN32
  // Runs the copy with `args` in the scene folder and waits for it.
  Outcome Convert(const std::vector<std::string>& args) const {
    return testsupport::RunProgram(exe_, args, work_.Path());
  }
#else
  // Starts the program with `args` in the scene folder.
  pid_t Start(const std::vector<std::string>& args, const RunOptions& options = {}) const {
    const fs::path outPath =
        options.stdoutPath.empty() ? programFolder_.File("stdout.txt") : options.stdoutPath;
    return testsupport::StartProgram(options.exe.empty() ? exe_ : fs::path(options.exe), args,
                                     work_.Path(), outPath, programFolder_.File("stderr.txt"),
                                     options.prepare);
  }

  // Waits for the program started as `pid`; a program ended by a signal has the status
  // 128 + the signal's number, as a shell shows it.
  Outcome Wait(pid_t pid, const RunOptions& options = {}) const {
    Outcome outcome;
    outcome.status = testsupport::WaitForProgram(pid, options.peakKilobytes);
    if (outcome.status == -1) return outcome;
    if (options.stdoutPath.empty()) outcome.out = ReadBytes(programFolder_.File("stdout.txt"));
    outcome.err = ReadBytes(programFolder_.File("stderr.txt"));
    return outcome;
  }

  // Runs the program with `args` in the scene folder and waits for it.
  Outcome Convert(const std::vector<std::string>& args, const RunOptions& options = {}) const {
    return Wait(Start(args, options), options);
  }
#endif

  // The names in the scene folder, hidden ones included.
  std::set<std::string> WorkFiles() const { return testsupport::FileNames(work_.Path()); }

  std::string Work(std::string_view name) const { return work_.File(name); }

  // Converts the scene `name` (already in the scene folder) and expects a page that shows
  // exactly its lines.
  void ExpectConverts(const std::vector<std::string>& args, std::string_view name) const {
    Outcome outcome = Convert(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ExpectPageShowsScene(ReadBytes(Work(std::string(name) + ".html")), ReadBytes(Work(name)));
  }

  testsupport::TempFolder programFolder_;
  testsupport::TempFolder work_;
  fs::path exe_ = programFolder_.Path() / fs::path(VELMORA_CONVERT_EXE).filename();
};

TEST_F(ConvertProgramTest, FiftyMegabyteSceneConvertsCompletely) {
  WriteBytes(Work("big.pov"), Repeated(kSceneBlock, 50u << 20));
  ExpectConverts({"big.pov"}, "big.pov");
}

TEST_F(ConvertProgramTest, TenMillionCharacterLineConvertsCompletely) {
  // Ten million code points, many of them two or three bytes long, with spans all along.
  std::string line = Repeated("box { <-1, \"\xC3\xA9\", 1> } /* \xE2\x86\x92 */ x*2; ", 12'000'000);
  std::size_t end = 0;
  for (std::size_t characters = 0; characters < 10'000'000; ++characters) {
    platform::NextCodePoint(line, end);
  }
  line.resize(end);
  WriteBytes(Work("long.pov"), line);
  ExpectConverts({"long.pov"}, "long.pov");
}

TEST_F(ConvertProgramTest, MillionEmptyLinesGiveAMillionEmptyPageLines) {
  std::string scene;
  for (int i = 0; i < 1'000'000; ++i) scene += "\r\n";
  WriteBytes(Work("empty lines.pov"), scene);
  Outcome outcome = Convert({"empty lines.pov"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::string page = ReadBytes(Work("empty lines.pov.html"));
  EXPECT_EQ(testsupport::PageLines(page).size(), 1'000'000u + 13);
  ExpectPageShowsScene(page, scene);
}

TEST_F(ConvertProgramTest, RandomBytesConvertWithoutLoss) {
  // Plain random bytes read as Windows-1252; behind a signature they are broken UTF-8 or
  // UTF-16 full of unpaired surrogates.
  const std::string_view prefixes[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  std::mt19937 random(20240601);
  for (std::string_view prefix : prefixes) {
    std::string scene(prefix);
    for (int i = 0; i < (1 << 20); ++i) scene += static_cast<char>(random());
    WriteBytes(Work("random.pov"), scene);
    SCOPED_TRACE(::testing::Message() << "signature of " << prefix.size() << " bytes");
    ExpectConverts({"random.pov"}, "random.pov");
  }
}

TEST_F(ConvertProgramTest, SceneThatReportsNoSizeIsConvertedToItsEnd) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixOnly;
#else
  // Files of the process table report a size of 0 whatever they hold; this one holds the
  // same text however often it is read.
  const std::string scene = "/proc/filesystems";
  if (!fs::exists(scene)) GTEST_SKIP() << "no process table here";
  Outcome outcome = Convert({"--output=page.html", scene});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const std::string text = ReadBytes(scene);
  ASSERT_FALSE(text.empty());
  ExpectPageShowsScene(ReadBytes(Work("page.html")), text);
#endif
}

TEST_F(ConvertProgramTest, SceneThatIsASymbolicLinkConvertsTheFileItNamesAndKeepsTheLink) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  fs::create_directory(Work("real"));
  const std::string scene(kSceneBlock);
  WriteBytes(Work("real/scene.pov"), scene);
  fs::create_symlink("real/scene.pov", Work("link.pov"));

  Outcome outcome = Convert({"link.pov"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ExpectPageShowsScene(ReadBytes(Work("link.pov.html")), scene);
  EXPECT_EQ(fs::read_symlink(Work("link.pov")), "real/scene.pov");
  EXPECT_EQ(ReadBytes(Work("real/scene.pov")), scene);
  EXPECT_FALSE(fs::exists(Work("real/scene.pov.html")));
}

TEST_F(ConvertProgramTest, SceneLinkToAVanishedFileFailsWith53AndWritesNoPage) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  fs::create_symlink("gone.pov", Work("dangling.pov"));
  Outcome outcome = Convert({"dangling.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, Error53Line("dangling.pov"));
  EXPECT_FALSE(fs::exists(Work("dangling.pov.html")));
}

TEST_F(ConvertProgramTest, SceneThatVanishesBeforeTheRunFailsWith53AndTheNextSceneConverts) {
  WriteBytes(Work("gone.pov"), kSceneBlock);
  WriteBytes(Work("next.pov"), "sphere { 0, 1 }\r\n");
  ASSERT_EQ(Convert({"gone.pov"}).status, 0);
  const std::string earlierPage = ReadBytes(Work("gone.pov.html"));
  fs::remove(Work("gone.pov"));

  Outcome outcome = Convert({"gone.pov", "next.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures, Error53Line("gone.pov"));
  EXPECT_EQ(ReadBytes(Work("gone.pov.html")), earlierPage);
  EXPECT_EQ(testsupport::PageText(ReadBytes(Work("next.pov.html"))),
            std::vector<std::string>{"sphere { 0, 1 }"});
}

TEST_F(ConvertProgramTest, SceneVanishingWhileRunsStartGivesAWholePageOrError53) {
  // The scene is moved away and back all the time, so a run may find it at one moment and
  // miss it the next: every run either writes the whole page or fails with 53 and leaves
  // the page of an earlier run as it was.
  WriteBytes(Work("flicker.pov"), Repeated(kSceneBlock, 64 << 10));
  ASSERT_EQ(Convert({"flicker.pov"}).status, 0);
  const std::string wholePage = ReadBytes(Work("flicker.pov.html"));

  std::atomic<bool> stop{false};
  std::thread mover([&] {
    std::error_code error;
    while (!stop) {
      fs::rename(Work("flicker.pov"), Work("away.pov"), error);
      fs::rename(Work("away.pov"), Work("flicker.pov"), error);
    }
  });
  int written = 0;
  int missed = 0;
  for (int run = 0; run < 400 && (written < 3 || missed < 3); ++run) {
    Outcome outcome = Convert({"flicker.pov"});
    if (outcome.status == 0) {
      ++written;
      EXPECT_EQ(outcome.err, "");
    } else {
      ++missed;
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err, Error53Line("flicker.pov"));
    }
    ASSERT_EQ(ReadBytes(Work("flicker.pov.html")), wholePage) << "run " << run;
  }
  stop = true;
  mover.join();
  EXPECT_GT(written, 0);
  EXPECT_GT(missed, 0);
}

TEST_F(ConvertProgramTest, TargetThatIsASymbolicLinkKeepsTheLinkAndItsFileGetsThePage) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  WriteBytes(Work("scene.pov"), kSceneBlock);
  ASSERT_EQ(Convert({"--output", "plain.html", "scene.pov"}).status, 0);
  const std::string page = ReadBytes(Work("plain.html"));
  fs::create_directory(Work("pages"));

  struct Case {
    const char* what;
    bool fileExists;
  } cases[] = {{"link to an earlier page", true}, {"link to a page not yet written", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Work("pages/page.html"));
    fs::remove(Work("page link.html"));
    if (c.fileExists) WriteBytes(Work("pages/page.html"), "an earlier page\r\n");
    fs::create_symlink("pages/page.html", Work("page link.html"));

    Outcome outcome = Convert({"--output", "page link.html", "scene.pov"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(fs::is_symlink(Work("page link.html")));
    EXPECT_EQ(fs::read_symlink(Work("page link.html")), "pages/page.html");
    EXPECT_EQ(ReadBytes(Work("pages/page.html")), page);
    EXPECT_EQ(std::distance(fs::directory_iterator(Work("pages")), fs::directory_iterator()), 1)
        << "a temporary file was left beside the page";
  }
}

#ifndef _WIN32
// A tmpfs of `kilobytes` mounted over `folder` for the lifetime of the object, when the
// machine allows it. The mount lives in a mount namespace of this process's own, so no other
// process sees it and it goes away with the process whatever happens.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& folder, int kilobytes) : folder_(folder) {
    std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      problem_ = std::strerror(errno);
    }
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string problem_;
};

// Writes to `path` until the file system is full.
void FillUp(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

#endif

TEST_F(ConvertProgramTest, TargetOnAFullFileSystemFailsWith61AndKeepsTheEarlierPage) {
#ifdef _WIN32
  GTEST_SKIP() << "a small file system to fill is a mount, which Wine cannot make";
#else
  fs::create_directory(Work("full"));
  SmallFileSystem small(Work("full"), 256);
  if (!small.Mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << small.Problem()
                 << "); a full file system needs root with the right to mount";
  }
  WriteBytes(Work("scene.pov"), Repeated(kSceneBlock, 1 << 20));
  const std::string earlierPage = "an earlier page\r\n";
  WriteBytes(Work("full/page.html"), earlierPage);
  FillUp(Work("full/filler"));

  Outcome outcome = Convert({"--output", "full/page.html", "scene.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "velmora-convert: full/page.html: " +
                             std::string(platform::DescriptionOf(platform::ErrorNumber::DiskFull)) +
                             " (error 61)\n");
  EXPECT_EQ(ReadBytes(Work("full/page.html")), earlierPage);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Work("full"))) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"filler", "page.html"}));
#endif
}

TEST_F(ConvertProgramTest, SceneNamesThatShellsAndParsersStumbleOverConvert) {
  struct Case {
    std::vector<std::string> args;
    std::string scene;        // as it lies in the scene folder
    bool windowsName = true;  // a name Windows allows
  } cases[] = {
      {{"my scene.pov"}, "my scene.pov"},
      {{"it's \"quoted\".pov"}, "it's \"quoted\".pov", false},
      {{"Grüße → Welt.pov"}, "Grüße → Welt.pov"},
      {{"caf\xE9.pov"}, "caf\xE9.pov", false},  // a name that is not UTF-8
      {{"--", "-x.pov"}, "-x.pov"},
      {{"./-y.pov"}, "-y.pov"},
      {{"--", "--help"}, "--help"},
  };
  for (const Case& c : cases) {
    if (testsupport::kOnWindows && !c.windowsName) continue;
    SCOPED_TRACE(c.scene);
    WriteBytes(Work(c.scene), kSceneBlock);
    ExpectConverts(c.args, c.scene);
  }
}

// Paths past what Windows takes in its ordinary form, in characters and in bytes of UTF-8:
// every scene converts, its page beside it and nothing else left there.
TEST_F(ConvertProgramTest, LongPathsConvert) {
  const std::string separator(1, platform::kPathSeparator);
  auto folders = [&](std::string_view name, int levels) {
    std::string path;
    for (int level = 0; level < levels; ++level) path += std::string(name) + separator;
    return path;
  };
  // Removed by name, deepest first, as the C library of the Windows build lists no folder
  // this long; the scene's folder can be removed only when nothing else was left there.
  auto removeScene = [&](const std::string& folder) {
    fs::remove(platform::PathOf(Work(folder + "s.pov.html")));
    fs::remove(platform::PathOf(Work(folder + "s.pov")));
    std::string level = platform::FolderOfPath(folder + "s.pov");
    EXPECT_TRUE(fs::remove(platform::PathOf(Work(level)))) << "a temporary file was left";
    for (level = platform::FolderOfPath(level); !level.empty();
         level = platform::FolderOfPath(level)) {
      fs::remove(platform::PathOf(Work(level)));
    }
  };
  const std::string ascii = folders(std::string(49, 'a'), 5);                    // 250 characters
  const std::string cjk = folders("日本語の場面日本語の場面日本語の場面日", 5);  // 95 characters
  const std::string deep = folders(std::string(50, 'd'), 6);                     // 306 characters
  struct Case {
    const char* what;
    std::string folder;  // of the scene, in the scene folder
    std::string given;   // how the scene is named to the program
  } cases[] = {
      {"ASCII", ascii, ascii + "s.pov"},
      {"CJK", cjk, cjk + "s.pov"},
      {"\\\\?\\ and absolute", deep,
       "\\\\?\\" + platform::Utf8Of(work_.Path()) + separator + deep + "s.pov"},
  };
  for (const Case& c : cases) {
    if (!testsupport::kOnWindows && c.given.starts_with('\\')) continue;
    SCOPED_TRACE(c.what);
    fs::create_directories(platform::PathOf(Work(c.folder)));
    WriteBytes(Work(c.folder + "s.pov"), kSceneBlock);
    Outcome outcome = Convert({c.given});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ExpectPageShowsScene(ReadBytes(Work(c.folder + "s.pov.html")), std::string(kSceneBlock));
    removeScene(c.folder);
  }
}

// Past MAX_PATH the Windows C library lists whatever its buffer held, so a walk of its own
// must reach the deepest scene and nothing else.
TEST_F(ConvertProgramTest, RecursiveReachesScenesSevenFoldersOfFiftyCharactersDeep) {
  const std::string level(50, 'd');
  std::vector<std::string> folders = {"top"};
  for (int depth = 0; depth < 7; ++depth)
    folders.push_back(platform::JoinPath(folders.back(), level));
  const std::string shallow = platform::JoinPath(folders[3], "s.pov");
  const std::string deepest = platform::JoinPath(folders.back(), "t.pov");
  fs::create_directories(platform::PathOf(Work(folders.back())));
  WriteBytes(Work(shallow), kSceneBlock);
  WriteBytes(Work(deepest), kSceneBlock);
  WriteBytes(Work("elsewhere.pov"), kSceneBlock);  // what a listing of the current folder finds

  Outcome outcome = Convert({"--recursive", "top"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(outcome.err);
  EXPECT_EQ(messages.failures, "");
  EXPECT_EQ(messages.summary, "velmora-convert: 2 pages written, 0 failed, T s");
  for (const std::string& scene : {shallow, deepest}) {
    ExpectPageShowsScene(ReadBytes(Work(scene + ".html")), std::string(kSceneBlock));
    fs::remove(platform::PathOf(Work(scene + ".html")));
    fs::remove(platform::PathOf(Work(scene)));
  }
  EXPECT_FALSE(fs::exists(platform::PathOf(Work("elsewhere.pov.html"))));
  // Removed by name, deepest first: the C library's listing cannot remove them.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    EXPECT_TRUE(fs::remove(platform::PathOf(Work(*folder)))) << *folder << " holds a leftover";
  }
}

TEST_F(ConvertProgramTest, NonAsciiNamesWorkForSceneProgramFolderPageAndStyleSheet) {
  const fs::path program = platform::PathOf(programFolder_.File("prögram"));
  fs::create_directory(program);
  const fs::path exe = program / exe_.filename();
  fs::copy_file(exe_, exe);
  const std::vector<std::string> scenes = {"café.pov", "Grüße → Welt.pov", "日本.pov"};
  std::vector<std::string> args = {"--style", "stíl.css"};
  for (const std::string& scene : scenes) {
    WriteBytes(Work(scene), kSceneBlock);
    args.push_back(scene);
  }
  Outcome outcome = testsupport::RunProgram(exe, args, work_.Path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures, "");
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    const std::string page = ReadBytes(Work(scene + ".html"));
    ExpectPageShowsScene(page, std::string(kSceneBlock));
    EXPECT_EQ(testsupport::PageLines(page).at(5),
              "<link rel=\"stylesheet\" href=\"st\xEDl.css\" type=\"text/css\">");
  }
  EXPECT_EQ(testsupport::FileNames(program),
            (std::set<std::string>{"keywords.txt", "operators.txt", "velmora.css",
                                   "velmora-site.css", platform::Utf8Of(exe.filename())}));

  const std::string page = "Seite → 日本.html";
  outcome = testsupport::RunProgram(exe, {"--output", page, scenes[2]}, work_.Path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ExpectPageShowsScene(ReadBytes(Work(page)), std::string(kSceneBlock));
}

TEST_F(ConvertProgramTest, WildcardsInSceneArgumentsAreExpandedWhereTheShellLeavesThem) {
  if (!platform::kProgramExpandsWildcards) {
    GTEST_SKIP() << "the shell expands wildcards here, before the program starts";
  }
  fs::create_directory(platform::PathOf(Work("scenes")));
  for (const char* name : {"a.pov", "b.pov", "scenes/c.inc", "scenes/d.pov"}) {
    WriteBytes(Work(name), kSceneBlock);
  }
  Outcome outcome = Convert({"--style", "*.css", "*.pov", "scenes\\*.inc", "nothing*.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures, Error53Line("nothing*.pov"));
  for (const char* name : {"a.pov", "b.pov", "scenes/c.inc"}) {
    const std::string page = ReadBytes(Work(std::string(name) + ".html"));
    ExpectPageShowsScene(page, std::string(kSceneBlock));
    EXPECT_EQ(testsupport::PageLines(page).at(5),
              R"(<link rel="stylesheet" href="*.css" type="text/css">)")
        << "an option's value is never expanded";
  }
  EXPECT_FALSE(fs::exists(platform::PathOf(Work("scenes/d.pov.html"))));

  outcome = Convert({"--output", "page.html", "*.pov"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--output takes a single scene"), std::string::npos) << outcome.err;
}

TEST_F(ConvertProgramTest, LeadingDashWithoutDoubleDashIsAWrongCommandLine) {
  WriteBytes(Work("-x.pov"), kSceneBlock);
  Outcome outcome = Convert({"-x.pov"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("-x.pov"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(Work("-x.pov.html")));
}

TEST_F(ConvertProgramTest, APageNeverReplacesItsOwnSceneAndTheNextSceneConverts) {
  const std::string scene(kSceneBlock);
  WriteBytes(Work("s.pov"), scene);
  WriteBytes(Work("next.pov"), "sphere { 0, 1 }\r\n");
  fs::create_directory(Work("sub"));
  if (!testsupport::kOnWindows) fs::create_symlink("s.pov", Work("link.pov"));
  fs::create_hard_link(Work("s.pov"), Work("hard.pov"));
  const std::string refusal = "The page would replace its own scene (error 75)\n";
  const struct {
    std::vector<std::string> args;
    std::string named;    // the page path the message names
    bool posix = true;    // a spelling that Linux has
    bool windows = true;  // a spelling that Windows has
  } cases[] = {
      {{"--output", "s.pov", "s.pov"}, "s.pov"},
      {{"--output=./s.pov", "s.pov"}, "./s.pov"},
      {{"--output", "sub/../s.pov", "s.pov"}, "sub/../s.pov"},
      {{"--output", Work("s.pov"), "s.pov"}, Work("s.pov")},
      {{"--output", "link.pov", "s.pov"}, "link.pov", true, false},
      {{"--output", "hard.pov", "s.pov"}, "hard.pov"},
      {{"--output", "s.pov", "link.pov"}, "s.pov", true, false},
      // Windows names ignore letter case, and take either slash.
      {{"--output", "S.POV", "s.pov"}, "S.POV", false, true},
      {{"--output", "sub\\..\\s.pov", "s.pov"}, "sub\\..\\s.pov", false, true},
  };
  const std::set<std::string> before = WorkFiles();
  for (const auto& c : cases) {
    if (testsupport::kOnWindows ? !c.windows : !c.posix) continue;
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome outcome = Convert(c.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "velmora-convert: " + c.named + ": " + refusal);
    EXPECT_EQ(ReadBytes(Work("s.pov")), scene);
    EXPECT_EQ(WorkFiles(), before);
  }

  // A page name beside the scene that links back to it: refused, and the next scene converts.
  if (testsupport::kOnWindows) return;  // testsupport::kNoSymbolicLinksUnderWine
  fs::create_symlink("s.pov", Work("s.pov.html"));
  Outcome outcome = Convert({"s.pov", "next.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures,
            "velmora-convert: s.pov.html: " + refusal);
  EXPECT_EQ(ReadBytes(Work("s.pov")), scene);
  EXPECT_EQ(testsupport::PageText(ReadBytes(Work("next.pov.html"))),
            std::vector<std::string>{"sphere { 0, 1 }"});
}

#ifndef _WIN32
// Plants a link to "victim" where a copied stylesheet used to wait before it was named: a
// hidden name made of the program's process number, which the program then keeps.
bool PlantLinkAtTheStylesheetsOldWorkingName() {
  const std::string name = "css/.velmora.css.new-" + std::to_string(getpid());
  return symlink("victim", name.c_str()) == 0;
}

// The user and group that own what another user leaves in a shared folder.
struct OtherUser {
  uid_t user = 0;
  gid_t group = 0;
};

std::optional<OtherUser> Nobody() {
  const passwd* entry = getpwnam("nobody");
  if (!entry) return std::nullopt;
  return OtherUser{entry->pw_uid, entry->pw_gid};
}
#endif

// Links that others plant, and scenes of the same run, never have a page or a stylesheet
// written over a file the person running the program did not mean: the victim keeps its
// bytes (or is never made), and the line printed says why.
TEST_F(ConvertProgramTest, NoPageOrStylesheetLandsOnAFileThroughAPlantedLinkOrOverAScene) {
#ifdef _WIN32
  GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
#else
  const std::optional<OtherUser> nobody = Nobody();
  const bool asRoot = geteuid() == 0 && nobody;
  // A folder writable by all and sticky, as /tmp is, owned by root or by `owner`.
  auto sharedFolder = [&](const std::string& name, std::optional<OtherUser> owner) {
    fs::create_directory(Work(name));
    fs::permissions(Work(name), fs::perms::all | fs::perms::sticky_bit);
    if (owner) {
      ASSERT_EQ(chown(Work(name).c_str(), owner->user, owner->group), 0);
    }
  };
  // A link `name` -> `to` owned by `owner`.
  auto linkOf = [&](const std::string& name, const std::string& to, OtherUser owner) {
    fs::create_symlink(to, Work(name));
    ASSERT_EQ(lchown(Work(name).c_str(), owner.user, owner.group), 0);
  };
  const std::string foreignLink =
      ": Target is a link owned by another user in a shared folder (error 70)\n";
  const std::string outside = ": Page would be written outside the output folder (error 75)\n";
  struct Case {
    const char* what;
    std::function<void()> plant;  // the folders, links and other files of the case
    std::vector<std::string> args;
    std::string victim;    // the file nothing may be written to: "precious" before and after
    std::string failures;  // the lines printed
    bool root = false;     // plants as another user, which only root can do
    bool victimExists = true;
    RunOptions run = {};
  } cases[] = {
      {"a link at the stylesheet's old working name",
       [&] { fs::create_directory(Work("css")); },
       {"--copy-stylesheet", "css/s.pov"},
       "css/victim",
       "",
       false,
       true,
       {.prepare = PlantLinkAtTheStylesheetsOldWorkingName}},
      {"another user's link in a shared folder",
       [&] {
         sharedFolder("shared", std::nullopt);
         linkOf("shared/s.pov.html", "victim", *nobody);
       },
       {"shared/s.pov"},
       "shared/victim",
       "velmora-convert: shared/s.pov.html" + foreignLink,
       true},
      {"another user's dangling link in a shared folder, to where it chose",
       [&] {
         sharedFolder("dangling", std::nullopt);
         linkOf("dangling/s.pov.html", "victim", *nobody);
       },
       {"dangling/s.pov"},
       "dangling/victim",
       "velmora-convert: dangling/s.pov.html" + foreignLink,
       true,
       false},
      {"one's own link on to another user's link in a shared folder",
       [&] {
         sharedFolder("hops", std::nullopt);
         linkOf("hops/hop", "victim", *nobody);
         fs::create_symlink("hop", Work("hops/s.pov.html"));
       },
       {"hops/s.pov"},
       "hops/victim",
       "velmora-convert: hops/s.pov.html" + foreignLink,
       true},
      {"a linked folder inside the output folder",
       [&] {
         fs::create_directories(Work("away"));
         fs::create_directories(Work("site"));
         fs::create_directories(Work("linked"));
         fs::create_directory_symlink("../away", Work("site/linked"));
       },
       {"--output-dir", "site", "linked/s.pov"},
       "away/s.pov.html",
       "velmora-convert: site/linked/s.pov.html" + outside},
      {"a page link inside the output folder",
       [&] {
         fs::create_directories(Work("pagelink"));
         fs::create_directories(Work("site/pagelink"));
         fs::create_symlink("../../pagelink/victim", Work("site/pagelink/s.pov.html"));
       },
       {"--output-dir", "site", "pagelink/s.pov"},
       "pagelink/victim",
       "velmora-convert: site/pagelink/s.pov.html" + outside},
      {"a page that is another scene of the run",
       [&] { fs::create_directories(Work("scenes")); },
       {"scenes/s.pov", "scenes/s.pov.html"},
       "scenes/s.pov.html",
       "velmora-convert: scenes/s.pov.html: The page would replace another scene of the run "
       "(error 75)\n"},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.root && !asRoot) {
      skipped = true;
      continue;
    }
    c.plant();
    for (const std::string& arg : c.args) {
      if (arg.ends_with(".pov")) WriteBytes(Work(arg), kSceneBlock);
    }
    if (c.victimExists) WriteBytes(Work(c.victim), "precious\n");
    Outcome outcome = Convert(c.args, c.run);
    EXPECT_EQ(outcome.status, c.failures.empty() ? 0 : 1) << outcome.err;
    EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures, c.failures);
    if (c.victimExists) {
      EXPECT_EQ(ReadBytes(Work(c.victim)), "precious\n");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(Work(c.victim))));
    }
  }
  // The stylesheet was copied as a file of its own all the same.
  EXPECT_EQ(fs::symlink_status(Work("css/velmora.css")).type(), fs::file_type::regular);
  EXPECT_EQ(ReadBytes(Work("css/velmora.css")), ReadBytes(programFolder_.File("velmora.css")));

  // A link in a shared folder is followed when it is the folder owner's own.
  if (asRoot) {
    sharedFolder("owned", nobody);
    linkOf("owned/s.pov.html", "page.html", *nobody);
    WriteBytes(Work("owned/s.pov"), kSceneBlock);
    ASSERT_EQ(Convert({"owned/s.pov"}).status, 0);
    ExpectPageShowsScene(ReadBytes(Work("owned/page.html")), ReadBytes(Work("owned/s.pov")));
  }
  // The other scene of the run is converted all the same.
  ExpectPageShowsScene(ReadBytes(Work("scenes/s.pov.html.html")), "precious\n");
  // An output folder that is a link is where its link leads.
  fs::create_directory(Work("real site"));
  fs::create_directory_symlink("real site", Work("site link"));
  ASSERT_EQ(Convert({"--output-dir", "site link", "css/s.pov"}).status, 0);
  EXPECT_TRUE(fs::exists(Work("real site/css/s.pov.html")));
  if (skipped) GTEST_SKIP() << "links of another user in a shared folder are made only by root";
#endif
}

#ifndef _WIN32
// The user that BecomeOrdinaryUser makes the program's process, found before it starts.
OtherUser ordinaryUser;

bool BecomeOrdinaryUser() {
  return setgroups(0, nullptr) == 0 && setgid(ordinaryUser.group) == 0 &&
         setuid(ordinaryUser.user) == 0;
}
#endif

TEST_F(ConvertProgramTest, APageBesideItsSceneInAFolderThatCannotBeWrittenSaysWhereElseToWrite) {
#ifdef _WIN32
  GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
#else
  const std::optional<OtherUser> nobody = Nobody();
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "only root runs the program as another user";
  ordinaryUser = *nobody;
  WriteBytes(Work("s.pov"), kSceneBlock);
  // The program folder gets its lists and stylesheet while root runs it.
  ASSERT_EQ(Convert({"--output", "first.html", "s.pov"}).status, 0);
  for (const fs::path& folder : {work_.Path(), programFolder_.Path()}) {
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  const std::string denied = "velmora-convert: s.pov.html: Permission denied (error 70)";
  Outcome outcome = Convert({"s.pov"}, {.prepare = BecomeOrdinaryUser});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, denied + " (use --output or --output-dir to write elsewhere)\n");
  // A page the command line names is where the person wants it.
  outcome = Convert({"--output", "s.pov.html", "s.pov"}, {.prepare = BecomeOrdinaryUser});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, denied + "\n");
#endif
}

TEST_F(ConvertProgramTest, ASourceThatIsNoFileIsReportedForWhatItIs) {
  fs::create_directory(Work("folder.pov"));
  WriteBytes(Work("next.pov"), "sphere { 0, 1 }\r\n");
#ifdef _WIN32
  // Windows has no FIFOs in folders; its devices answer in every folder.
  Outcome outcome = Convert({"folder.pov", "NUL", "next.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures,
            "velmora-convert: folder.pov: Path is a folder (error 53)\n"
            "velmora-convert: NUL: Not a regular file (error 53)\n");
#else
  ASSERT_EQ(mkfifo(Work("fifo.pov").c_str(), 0600), 0);
  Outcome outcome = Convert({"folder.pov", "fifo.pov", "/dev/null", "next.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures,
            "velmora-convert: folder.pov: Path is a folder (error 53)\n"
            "velmora-convert: fifo.pov: Not a regular file (error 53)\n"
            "velmora-convert: /dev/null: Not a regular file (error 53)\n");
#endif
  EXPECT_TRUE(fs::exists(Work("next.pov.html")));
  EXPECT_FALSE(fs::exists(Work("folder.pov.html")));
  EXPECT_FALSE(fs::exists(Work("fifo.pov.html")));
}

TEST_F(ConvertProgramTest, AFileNameCannotForgeASecondLineOnStandardError) {
  Outcome outcome = Convert({"a\nvelmora-convert: b.pov: Done (error 0)\r\x7f\\.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, Error53Line(R"(a\nvelmora-convert: b.pov: Done (error 0)\x0D\x7F\.pov)"));
}

TEST_F(ConvertProgramTest, HelpOrVersionOnAFullDeviceFailsWithStatusOne) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixOnly;
#else
  for (const char* option : {"--help", "--version"}) {
    Outcome outcome = Convert({option}, {.stdoutPath = "/dev/full"});
    EXPECT_EQ(outcome.status, 1) << option;
    EXPECT_EQ(outcome.err, "velmora-convert: cannot write to standard output\n") << option;
    EXPECT_EQ(Convert({option}).status, 0) << option;
  }
#endif
}

#ifndef _WIN32
// Hides the process table from the process that calls it, and from nothing else: an empty
// folder is mounted over /proc in a mount namespace of the process's own.
bool HideProcessTable() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") == 0;
}

// AddressSanitizer and ThreadSanitizer: the first needs /proc to start at all, and the second
// says on standard error that it misses it; both keep shadow memory, terabytes of address
// space that no limit of it leaves room for, and that counts towards the peak memory.
constexpr bool kBuiltWithAShadowMemorySanitizer =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
    false;
#endif

#endif

TEST_F(ConvertProgramTest, WithoutAProcessTableStartUpFailsWith76AndWritesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixOnly;
#else
  if (kBuiltWithAShadowMemorySanitizer) GTEST_SKIP() << "the sanitizer's runtime reads /proc";
  WriteBytes(Work("s.pov"), kSceneBlock);
  const bool rootListsBefore = fs::exists("/keywords.txt");
  Outcome outcome = Convert({"s.pov"}, {.prepare = HideProcessTable});
  if (outcome.status == testsupport::kNotPrepared) {
    GTEST_SKIP() << "cannot hide /proc here: it takes root with the right to mount";
  }
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "velmora-convert: " + exe_.string() +
                             ": The program's own folder cannot be found (error 76)\n");
  EXPECT_EQ(fs::exists("/keywords.txt"), rootListsBefore);
  EXPECT_FALSE(fs::exists(programFolder_.File("keywords.txt")));
  EXPECT_FALSE(fs::exists(Work("s.pov.html")));

  // Told its folder, a program writes there without /proc, through named temporary files.
  fs::create_directory(Work("defaults"));
  outcome = Convert({"defaults"}, {.exe = VELMORA_DEFAULTS_EXE, .prepare = HideProcessTable});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(
      testsupport::FileNames(Work("defaults")),
      (std::set<std::string>{"keywords.txt", "operators.txt", "velmora.css", "velmora-site.css"}));
#endif
}

#ifndef _WIN32
// An address space of 100 MB: room for one thread to convert a scene (it needs under 60 MB),
// not for the batches and threads of a machine of many processors.
bool LimitAddressSpace() {
  constexpr rlim_t kLimit = rlim_t{100} << 20;
  const rlimit limit{kLimit, kLimit};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
#endif

// Memory follows the batch inside one line too: a line of ten million "<" makes a page of
// 410 MB, each "<" an operator span, converted in a few batches' memory.
TEST_F(ConvertProgramTest, TenMegabytesOfLessThanOnOneLineConvertInBoundedMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows tells no peak memory of another process here";
#else
  if (kBuiltWithAShadowMemorySanitizer) GTEST_SKIP() << "the sanitizer's shadow memory counts";
  const std::string scene(10'000'000, '<');
  WriteBytes(Work("lt.pov"), scene);
  long peakKilobytes = 0;
  Outcome outcome = Convert({"lt.pov"}, {.peakKilobytes = &peakKilobytes});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_LE(peakKilobytes, 128 << 10) << "peak memory in KB (goal: at most 128 MB)";
  ExpectPageShowsScene(ReadBytes(Work("lt.pov.html")), scene);
#endif
}

// A word or a run of "*/" ten megabytes long, which no cut that ignores what follows can
// split, converts in the address space of LimitAddressSpace: batch by batch, as any line.
TEST_F(ConvertProgramTest, ALongWordOrRunOfStarsAndSlashesConvertsInALimitedAddressSpace) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixOnly;
#else
  if (kBuiltWithAShadowMemorySanitizer) {
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit";
  }
  const std::string scenes[] = {
      "x = " + std::string(10'000'000, 'a') + "// c\r\nsphere",
      Repeated("*/", 10'000'000) + "x",
  };
  for (const std::string& scene : scenes) {
    WriteBytes(Work("s.pov"), scene);
    Outcome outcome = Convert({"s.pov"}, {.prepare = LimitAddressSpace});
    ASSERT_EQ(outcome.status, 0) << scene.substr(0, 6) << "...: " << outcome.err;
    ExpectPageShowsScene(ReadBytes(Work("s.pov.html")), scene);
  }
#endif
}

// When threads or their memory cannot be had, the run goes on with fewer, down to one: a
// scene of many batches converts in an address space too small for every thread. Threads
// start in another order each run, so the scene is converted a few times.
TEST_F(ConvertProgramTest, AnAddressSpaceTooSmallForEveryThreadStillGivesThePage) {
#ifdef _WIN32
  GTEST_SKIP() << kPosixOnly;
#else
  if (kBuiltWithAShadowMemorySanitizer) {
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit";
  }
  const std::string scene = Repeated(kSceneBlock, 8u << 20);
  WriteBytes(Work("s.pov"), scene);
  for (int run = 0; run < 3; ++run) {
    Outcome outcome = Convert({"s.pov"}, {.prepare = LimitAddressSpace});
    ASSERT_EQ(outcome.status, 0) << "run " << run << ": " << outcome.err;
    ExpectPageShowsScene(ReadBytes(Work("s.pov.html")), scene);
  }
#endif
}

#ifndef _WIN32
// The moments at which a run is interrupted.
enum class Moment { EarlyInTheRun, AsThePageIsStarted, HalfWayThroughThePage };

// The size of the page that the process `pid` writes in `folder`, not named yet; nothing
// while there is none.
std::optional<std::uintmax_t> SizeOfPageBeingWritten(pid_t pid, const fs::path& folder) {
  for (const fs::path& file : testsupport::FilesBeingWritten(folder, pid)) {
    std::error_code error;
    std::uintmax_t size = fs::file_size(file, error);
    if (!error) return size;
  }
  return std::nullopt;
}

// Waits until the run `pid` reaches `moment` and answers true, or false when it ended first.
bool WaitForMoment(pid_t pid, Moment moment, const fs::path& folder, std::uintmax_t pageSize) {
  if (moment == Moment::EarlyInTheRun) {
    // Long before the page is named, however fast the machine: a 16 MB scene takes tens of
    // milliseconds even on every processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  }
  const std::uintmax_t wanted = moment == Moment::AsThePageIsStarted ? 0 : pageSize / 2;
  for (;;) {
    if (std::optional<std::uintmax_t> size = SizeOfPageBeingWritten(pid, folder)) {
      if (*size >= wanted) return true;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// One way of writing the page, and the signal that interrupts a run writing it that way.
struct Interruption {
  testsupport::TemporaryFileWay way;
  const char* signalName;
  int signal;
};

void PrintTo(const Interruption& interruption, std::ostream* out) {
  *out << interruption.way.name << ", " << interruption.signalName;
}

// Every way with every signal, but for SIGKILL of a named file: nothing can clean up after
// SIGKILL, so only a file without a name leaves nothing then.
std::vector<Interruption> EveryInterruption() {
  const std::pair<const char*, int> signals[] = {
      {"SIGKILL", SIGKILL}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  std::vector<Interruption> interruptions;
  for (const testsupport::TemporaryFileWay& way : testsupport::kTemporaryFileWays) {
    for (const auto& [name, signal] : signals) {
      if (!(way.named && signal == SIGKILL)) interruptions.push_back({way, name, signal});
    }
  }
  return interruptions;
}

// As in EveryWayAndSignal/InterruptedConvertProgramTest.*/NamedTemporaryFile_SIGTERM.
std::string NameOf(const ::testing::TestParamInfo<Interruption>& info) {
  return std::string(info.param.way.named ? "NamedTemporaryFile_" : "UnnamedTemporaryFile_") +
         info.param.signalName;
}

// Each way and signal is a test of its own, so that they run side by side.
class InterruptedConvertProgramTest : public ConvertProgramTest,
                                      public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedConvertProgramTest, LeavesNoTemporaryFileAndTheEarlierPage) {
  const Interruption& interruption = GetParam();
  WriteBytes(Work("big.pov"), Repeated(kSceneBlock, 16u << 20));
  ASSERT_EQ(Convert({"big.pov"}).status, 0);
  const std::uintmax_t pageSize = fs::file_size(Work("big.pov.html"));
  ASSERT_EQ(Convert({"--style=earlier.css", "big.pov"}).status, 0);
  const std::string earlierPage = ReadBytes(Work("big.pov.html"));
  const std::set<std::string> files = WorkFiles();

  const struct {
    const char* name;
    Moment moment;
  } moments[] = {{"early in the run", Moment::EarlyInTheRun},
                 {"as the page is started", Moment::AsThePageIsStarted},
                 {"half-way through the page", Moment::HalfWayThroughThePage}};
  int interrupted = 0;
  const testsupport::TemporaryFileWayScope scope(interruption.way.named);
  for (const auto& moment : moments) {
    SCOPED_TRACE(std::string(interruption.signalName) + " " + moment.name);
    pid_t pid = Start({"big.pov"});
    ASSERT_GT(pid, 0);
    if (WaitForMoment(pid, moment.moment, work_.Path(), pageSize)) kill(pid, interruption.signal);
    Outcome outcome = Wait(pid);
    EXPECT_EQ(WorkFiles(), files);
    if (outcome.status == 128 + interruption.signal) {
      ++interrupted;
      EXPECT_EQ(ReadBytes(Work("big.pov.html")), earlierPage);
    } else {
      // The run was over before the signal came: its page is whole.
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(fs::file_size(Work("big.pov.html")), pageSize);
      WriteBytes(Work("big.pov.html"), earlierPage);
    }
  }
  EXPECT_GE(interrupted, static_cast<int>(std::size(moments)) - 1)
      << "runs that ended before the signal came";
}

INSTANTIATE_TEST_SUITE_P(EveryWayAndSignal, InterruptedConvertProgramTest,
                         ::testing::ValuesIn(EveryInterruption()), NameOf);

#endif

// Every file and link under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink()) {
      const std::u8string name = entry.path().lexically_relative(root).generic_u8string();
      files.insert(std::string(name.begin(), name.end()));
    }
  }
  return files;
}

TEST_F(ConvertProgramTest, OutputDirKeepsTheFoldersBelowTheCurrentOneAndNothingLandsOutside) {
  const std::string work = work_.Path().filename().string();
  for (const char* scene : {"a.pov", "sub/b.inc", "sub/deeper/c.pov", "d.pov", "e.pov"}) {
    fs::create_directories(fs::path(Work(scene)).parent_path());
    WriteBytes(Work(scene), kSceneBlock);
  }
  fs::create_directory(Work("sub/x"));
  Outcome outcome = Convert({"--output-dir", "site/pages", "a.pov", "sub/b.inc",
                             "./sub/x/../deeper/c.pov", "../" + work + "/d.pov", Work("e.pov")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(outcome.err);
  EXPECT_EQ(messages.failures, "");
  EXPECT_EQ(messages.summary, "velmora-convert: 5 pages written, 0 failed, T s");
  EXPECT_EQ(FilesUnder(Work("site")),
            (std::set<std::string>{"pages/a.pov.html", "pages/sub/b.inc.html",
                                   "pages/sub/deeper/c.pov.html", "pages/d.pov.html",
                                   "pages/e.pov.html"}));
  ExpectPageShowsScene(ReadBytes(Work("site/pages/sub/deeper/c.pov.html")),
                       ReadBytes(Work("sub/deeper/c.pov")));
  EXPECT_FALSE(fs::exists(Work("a.pov.html")));
}

TEST_F(ConvertProgramTest, FoldersMadeForPagesNotWrittenGoAndAFolderThatCannotBeMadeIsNamedOnce) {
  for (const char* scene : {"a.pov", "sub/b.pov", "sub/deep/c.pov", "sub/deep/d.pov"}) {
    fs::create_directories(fs::path(Work(scene)).parent_path());
    WriteBytes(Work(scene), kSceneBlock);
  }
  fs::create_directories(Work("site/kept"));
  WriteBytes(Work("site/sub"), "a file where a folder would be made");
  Outcome outcome = Convert({"--output-dir", "site", "a.pov", "sub/b.pov", "sub/deep/c.pov",
                             "sub/deep/d.pov", "gone/x.pov", "kept/y.pov"});
  EXPECT_EQ(outcome.status, 1);
  const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(outcome.err);
  const std::string sub = platform::Utf8Of(fs::path("site") / "sub");
  EXPECT_EQ(messages.failures, "velmora-convert: " + sub + ": Path not found (error 76)\n" +
                                   Error53Line("gone/x.pov") + Error53Line("kept/y.pov"));
  EXPECT_EQ(messages.summary, "velmora-convert: 1 page written, 5 failed, T s");
  EXPECT_EQ(FilesUnder(Work("site")), (std::set<std::string>{"a.pov.html", "sub"}));
  EXPECT_FALSE(fs::exists(Work("site/gone")));
  EXPECT_TRUE(fs::is_directory(Work("site/kept"))) << "a folder the run did not make stays";
}

// Names that Windows resolves before it opens them: a drive-relative one against that
// drive's current folder, a last name without its trailing dots and spaces. The page is
// named after the file opened, beside it or under the output folder.
TEST_F(ConvertProgramTest, NamesWindowsResolvesGiveThePageOfTheFileOpened) {
  if (!testsupport::kOnWindows) GTEST_SKIP() << "elsewhere a name is opened as it is written";
  const std::string drive = platform::Utf8Of(work_.Path().root_name());
  WriteBytes(Work("a.pov"), kSceneBlock);
  const struct {
    std::vector<std::string> args;
    std::string page;
  } cases[] = {
      {{drive + "a.pov"}, "a.pov.html"},
      {{"a.pov."}, "a.pov.html"},
      {{"a.pov "}, "a.pov.html"},
      {{"--output-dir", drive + "od", "a.pov"}, "od/a.pov.html"},
      {{"--output-dir", "od", "a.pov. "}, "od/a.pov.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    fs::remove_all(Work("od"));
    fs::remove(Work("a.pov.html"));
    Outcome outcome = Convert(c.args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(FilesUnder(work_.Path()), (std::set<std::string>{"a.pov", c.page}));
    ExpectPageShowsScene(ReadBytes(Work(c.page)), std::string(kSceneBlock));
  }
}

// A run of many scenes, some failing, on as many processors as the machine gives: every page
// shows its scene, and the failures come in the order of the scenes.
TEST_F(ConvertProgramTest, ManyScenesFailInTheirOrderAndTheRestGetTheirPages) {
  std::vector<std::string> args = {"--output-dir", "site"};
  std::string failures;
  for (int i = 0; i < 80; ++i) {
    const std::string scene = "scenes/" + std::to_string(i % 4) + "/" + std::to_string(i) + ".pov";
    args.push_back(scene);
    if (i % 9 == 4) {
      failures += "velmora-convert: " + scene + ": File not found (error 53)\n";
      continue;
    }
    fs::create_directories(fs::path(Work(scene)).parent_path());
    WriteBytes(Work(scene), Repeated(kSceneBlock, 1000 + 4000 * (i % 5)));
  }
  Outcome outcome = Convert(args);
  EXPECT_EQ(outcome.status, 1);
  const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(outcome.err);
  EXPECT_EQ(messages.failures, failures);
  EXPECT_EQ(messages.summary, "velmora-convert: 71 pages written, 9 failed, T s");
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (!fs::exists(Work(args[i]))) continue;
    ExpectPageShowsScene(ReadBytes(Work("site/" + args[i] + ".html")), ReadBytes(Work(args[i])));
  }
}

TEST_F(ConvertProgramTest, TwoScenesForOnePageFailBeforeAnythingIsWritten) {
  for (const char* folder : {"other", "p1", "p2"}) fs::create_directory(Work(folder));
  for (const char* scene : {"a.pov", "other/a.pov", "p1/Ball.pov", "p2/ball.pov"}) {
    WriteBytes(Work(scene), kSceneBlock);
  }
  struct Case {
    std::vector<std::string> scenes;
    std::string message;
    std::string page = "a.pov.html";  // under out
    bool ignoringCase = false;        // only where names ignore letter case, as on Windows
  } cases[] = {
      {{"gone.pov", "other/../gone.pov"},
       "the page of both gone.pov and other/../gone.pov",
       "gone.pov.html"},
      {{"other/a.pov", "a.pov", Work("other/a.pov")},
       "the page of both a.pov and " + Work("other/a.pov")},
      {{Work("p1/Ball.pov"), Work("p2/ball.pov")},
       "the page of both " + Work("p1/Ball.pov") + " and " + Work("p2/ball.pov"),
       "ball.pov.html",
       true},
  };
  for (const Case& c : cases) {
    if (c.ignoringCase && !testsupport::kOnWindows) continue;
    // The page as the system spells it: out\a.pov.html on Windows.
    const std::string page = platform::Utf8Of(fs::path("out") / c.page);
    std::vector<std::string> args{"--output-dir", "out"};
    args.insert(args.end(), c.scenes.begin(), c.scenes.end());
    Outcome outcome = Convert(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "velmora-convert: " + page + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(Work("out")));
  }
}

TEST_F(ConvertProgramTest, ASceneGivenAgainForItsPageIsConvertedAndCountedOnce) {
  fs::create_directory(Work("other"));
  for (const char* scene : {"a.pov", "b.pov"}) WriteBytes(Work(scene), kSceneBlock);
  const struct {
    std::vector<std::string> args;
    std::string folder;      // of the pages
    bool wildcards = false;  // only where the program expands them
  } cases[] = {
      {{"a.pov", "b.pov", "a.pov"}, "."},
      {{"--output-dir", "out", "a.pov", "other/../a.pov", "b.pov"}, "out"},
      {{"*.pov", "a*.pov", "A.POV"}, ".", true},
  };
  for (const auto& c : cases) {
    if (c.wildcards && !platform::kProgramExpandsWildcards) continue;
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome outcome = Convert(c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).summary,
              "velmora-convert: 2 pages written, 0 failed, T s");
    for (const char* page : {"a.pov.html", "b.pov.html"}) {
      EXPECT_TRUE(fs::exists(Work(c.folder + "/" + page))) << page;
    }
  }
}

TEST_F(ConvertProgramTest, RecursiveTakesEveryScenePastFolderLinksInCodePointOrder) {
  if (testsupport::kOnWindows) GTEST_SKIP() << "symbolic links take privileges there";
  for (const char* scene :
       {"scenes/b.POV", "scenes/a.inc", "scenes/sub/c.pov", "elsewhere/x.pov"}) {
    fs::create_directories(fs::path(Work(scene)).parent_path());
    WriteBytes(Work(scene), kSceneBlock);
  }
  WriteBytes(Work("scenes/notes.txt"), "not a scene");
  fs::create_directory(Work("scenes/folder.pov"));
  fs::create_directory_symlink("../elsewhere", Work("scenes/linked"));
  fs::create_symlink("../elsewhere/x.pov", Work("scenes/link.pov"));
  // Scenes that fail show the order: their messages come as they are converted.
  for (const char* gone : {"scenes/sub/z.pov", "scenes/M.pov", "scenes/m.pov"}) {
    fs::create_symlink("gone", Work(gone));
  }

  Outcome outcome = Convert({"--recursive", "--output-dir", "site", "scenes"});
  EXPECT_EQ(outcome.status, 1);
  const testsupport::ConvertMessages messages = testsupport::SplitConvertMessages(outcome.err);
  EXPECT_EQ(messages.failures, Error53Line("scenes/M.pov") + Error53Line("scenes/m.pov") +
                                   Error53Line("scenes/sub/z.pov"));
  EXPECT_EQ(messages.summary, "velmora-convert: 4 pages written, 3 failed, T s");
  EXPECT_EQ(FilesUnder(Work("site")),
            (std::set<std::string>{"scenes/a.inc.html", "scenes/b.POV.html", "scenes/link.pov.html",
                                   "scenes/sub/c.pov.html"}));

  // Without --output-dir the pages land beside the scenes.
  fs::remove_all(Work("site"));
  outcome = Convert({"--recursive", "scenes/sub"});
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures,
            Error53Line("scenes/sub/z.pov"));
  EXPECT_TRUE(fs::exists(Work("scenes/sub/c.pov.html")));
  EXPECT_FALSE(fs::exists(Work("elsewhere/x.pov.html")));
}

TEST_F(ConvertProgramTest, FolderGivenFromOutsideKeepsItsOwnFoldersUnderTheOutputDir) {
  WriteBytes(Work("gallery.pov"), kSceneBlock);
  fs::create_directories(Work("gallery/sub"));
  WriteBytes(Work("gallery/sub/a.pov"), kSceneBlock);
  Outcome outcome = Convert({"--recursive", "--output-dir", "site", Work("gallery"),
                             "../" + work_.Path().filename().string() + "/gallery.pov"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(FilesUnder(Work("site")),
            (std::set<std::string>{"gallery/sub/a.pov.html", "gallery.pov.html"}));
}

TEST_F(ConvertProgramTest, FolderWithoutRecursiveIsAFailureAndTheOtherScenesConvert) {
  WriteBytes(Work("a.pov"), kSceneBlock);
  fs::create_directories(Work("scenes/sub"));
  WriteBytes(Work("scenes/sub/b.pov"), kSceneBlock);
  Outcome outcome = Convert({"scenes", "a.pov"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(testsupport::SplitConvertMessages(outcome.err).failures,
            "velmora-convert: scenes: Path is a folder (error 53)\n");
  EXPECT_TRUE(fs::exists(Work("a.pov.html")));
  EXPECT_EQ(FilesUnder(Work("scenes")), std::set<std::string>{"sub/b.pov"});
}

TEST_F(ConvertProgramTest, CopyStylesheetFillsEachPageFolderOnceAndKeepsAnExistingOne) {
  for (const char* scene : {"a.pov", "b.pov", "sub/c.pov", "kept/d.pov"}) {
    fs::create_directories(fs::path(Work(scene)).parent_path());
    WriteBytes(Work(scene), kSceneBlock);
  }
  fs::create_directories(Work("site/kept"));
  WriteBytes(Work("site/kept/velmora.css"), "pre { color: red }\r\n");
  Outcome outcome = Convert(
      {"--copy-stylesheet", "--output-dir", "site", "a.pov", "b.pov", "sub/c.pov", "kept/d.pov"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string styleSheet = ReadBytes(programFolder_.File("velmora.css"));
  EXPECT_EQ(styleSheet.size(), 580u);
  EXPECT_EQ(ReadBytes(Work("site/velmora.css")), styleSheet);
  EXPECT_EQ(ReadBytes(Work("site/sub/velmora.css")), styleSheet);
  EXPECT_EQ(ReadBytes(Work("site/kept/velmora.css")), "pre { color: red }\r\n");
  EXPECT_EQ(FilesUnder(Work("site")),
            (std::set<std::string>{"a.pov.html", "b.pov.html", "velmora.css", "sub/c.pov.html",
                                   "sub/velmora.css", "kept/d.pov.html", "kept/velmora.css"}));

  // Beside the scenes, and an edited stylesheet of the program folder is the one copied.
  WriteBytes(programFolder_.File("velmora.css"), "body { }\r\n");
  ASSERT_EQ(Convert({"--copy-stylesheet", "sub/c.pov"}).status, 0);
  EXPECT_EQ(ReadBytes(Work("sub/velmora.css")), "body { }\r\n");
}

TEST_F(ConvertProgramTest, CopyStylesheetNeedsPagesThatLinkIt) {
  WriteBytes(Work("a.pov"), kSceneBlock);
  for (const char* style : {"site.css", ""}) {
    Outcome outcome = Convert({"--copy-stylesheet", "--style", style, "a.pov"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("--copy-stylesheet copies velmora.css"), std::string::npos)
        << outcome.err;
  }
  EXPECT_EQ(FilesUnder(work_.Path()), std::set<std::string>{"a.pov"});
}

// A site written into a folder among its own scenes, of names that need escaping: every page
// titled with its path, its lines anchored, linking the one site stylesheet at the root; run
// again, it takes none of its own files as scenes and keeps an edited stylesheet.
TEST_F(ConvertProgramTest, SiteIsWrittenAmongItsScenesAndRunAgainTheSame) {
  // Windows takes no "<", ">" or '"' in a name.
  const std::string odd = testsupport::kOnWindows ? "odd & d\xC3\xAEr" : "odd <&\"> d\xC3\xAEr";
  const std::string oddTitle =
      testsupport::kOnWindows ? "odd &amp; d\xEEr" : "odd &lt;&amp;&quot;&gt; d\xEEr";
  for (const std::string& scene :
       {std::string("scenes/a.pov"), "scenes/" + odd + "/\xE6\x97\xA5 x.inc"}) {
    fs::create_directories(platform::PathOf(Work(scene)).parent_path());
    WriteBytes(Work(scene), kSceneBlock);
  }
  // Every folder of the site has its index, the root's included.
  const std::set<std::string> site = {"velmora-site.css",
                                      "index.html",
                                      "scenes/index.html",
                                      "scenes/a.pov.html",
                                      "scenes/" + odd + "/index.html",
                                      "scenes/" + odd + "/\xE6\x97\xA5 x.inc.html"};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Outcome outcome = Convert({"--site=scenes/site", "scenes"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(FilesUnder(platform::PathOf(Work("scenes/site"))), site);
    const std::vector<std::string> lines = testsupport::PageLines(
        ReadBytes(Work("scenes/site/scenes/" + odd + "/\xE6\x97\xA5 x.inc.html")));
    EXPECT_EQ(lines.at(5),
              R"(<link rel="stylesheet" href="../../velmora-site.css" type="text/css">)");
    EXPECT_EQ(lines.at(6), "<title>scenes/" + oddTitle + "/&#26085; x.inc</title>");
    EXPECT_TRUE(lines.at(10).starts_with(R"(<a class="line" id="L1" href="#L1"></a>)"))
        << lines.at(10);
    if (run == 0) {
      EXPECT_EQ(ReadBytes(Work("scenes/site/velmora-site.css")),
                ReadBytes(programFolder_.File("velmora-site.css")));
      WriteBytes(Work("scenes/site/velmora-site.css"), "pre { color: red }\r\n");
    } else {
      EXPECT_EQ(ReadBytes(Work("scenes/site/velmora-site.css")), "pre { color: red }\r\n");
    }
  }
  // With a stylesheet of one's own the pages link that, and no site stylesheet is copied.
  ASSERT_EQ(Convert({"--site", "other", "--style=mine.css", "scenes/a.pov"}).status, 0);
  EXPECT_EQ(FilesUnder(Work("other")),
            (std::set<std::string>{"index.html", "scenes/index.html", "scenes/a.pov.html"}));
  EXPECT_EQ(testsupport::PageLines(ReadBytes(Work("other/scenes/a.pov.html"))).at(5),
            R"(<link rel="stylesheet" href="mine.css" type="text/css">)");
}

TEST_F(ConvertProgramTest, VersionIsTheProjectsVersion) {
  Outcome outcome = Convert({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "velmora-convert " VELMORA_VERSION "\n");
}

}  // namespace
