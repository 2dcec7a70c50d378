// Hostile files through the real velmora-convert program. Each test runs a copy of the
// binary from a scratch folder, since the program keeps its list files and velmora.css
// beside itself, and the scenes and pages live in a second scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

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

std::string Repeated(std::string_view block, std::size_t size) {
  std::string text;
  text.reserve(size + block.size());
  while (text.size() < size) text.append(block);
  return text;
}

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

class ConvertProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(VELMORA_CONVERT_EXE, exe_, fs::copy_options::overwrite_existing);
  }

  // Runs the copy with `args` in the scene folder and waits for it.
  Outcome Convert(const std::vector<std::string>& args) const {
    const std::string exe = exe_.string();
    const std::string outPath = programFolder_.File("stdout.txt");
    const std::string errPath = programFolder_.File("stderr.txt");
    const std::string workPath = work_.Path().string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
      int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || chdir(workPath.c_str()) != 0) _exit(126);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    Outcome outcome;
    int waitStatus = 0;
    if (pid < 0 || waitpid(pid, &waitStatus, 0) != pid) return outcome;
    outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    outcome.out = ReadBytes(outPath);
    outcome.err = ReadBytes(errPath);
    return outcome;
  }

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
  fs::path exe_ = programFolder_.Path() / "velmora-convert";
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

TEST_F(ConvertProgramTest, SceneThatIsASymbolicLinkConvertsTheFileItNamesAndKeepsTheLink) {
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
  EXPECT_EQ(outcome.err, Error53Line("gone.pov"));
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

TEST_F(ConvertProgramTest, TargetOnAFullFileSystemFailsWith61AndKeepsTheEarlierPage) {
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
}

TEST_F(ConvertProgramTest, SceneNamesThatShellsAndParsersStumbleOverConvert) {
  struct Case {
    std::vector<std::string> args;
    std::string scene;  // as it lies in the scene folder
  } cases[] = {
      {{"my scene.pov"}, "my scene.pov"},
      {{"it's \"quoted\".pov"}, "it's \"quoted\".pov"},
      {{"Grüße → Welt.pov"}, "Grüße → Welt.pov"},
      {{"caf\xE9.pov"}, "caf\xE9.pov"},  // a name that is not UTF-8
      {{"--", "-x.pov"}, "-x.pov"},
      {{"./-y.pov"}, "-y.pov"},
      {{"--", "--help"}, "--help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    WriteBytes(Work(c.scene), kSceneBlock);
    ExpectConverts(c.args, c.scene);
  }
}

TEST_F(ConvertProgramTest, LeadingDashWithoutDoubleDashIsAWrongCommandLine) {
  WriteBytes(Work("-x.pov"), kSceneBlock);
  Outcome outcome = Convert({"-x.pov"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("-x.pov"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(Work("-x.pov.html")));
}

}  // namespace
