#include "platform/TextOutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
namespace number = platform::ErrorNumber;
using testsupport::ErrorNumberOf;
using Names = std::set<std::string>;

class TextOutputFileTest : public testing::Test {
 protected:
  // The names in the scratch folder, hidden ones included.
  Names Entries() const { return testsupport::FileNames(folder_.Path()); }

  std::string Path(std::string_view name) const { return folder_.File(name); }
  std::string Read(std::string_view name) const { return testsupport::ReadBytes(Path(name)); }
  void Write(std::string_view name, std::string_view bytes) const {
    testsupport::WriteBytes(Path(name), bytes);
  }
  fs::perms PermissionsOf(std::string_view name) const {
    return fs::status(Path(name)).permissions() & fs::perms::mask;
  }

  testsupport::TempFolder folder_;
};

TEST_F(TextOutputFileTest, WritesEveryLineWithCrLfAndLeavesNothingElse) {
  const struct {
    std::vector<std::string> lines;
    std::string bytes;
  } cases[] = {
      {{}, ""},
      {{""}, "\r\n"},
      {{"<html>", "", "caf\xE9"}, "<html>\r\n\r\ncaf\xE9\r\n"},
  };
  for (const auto& c : cases) {
    {
      platform::TextOutputFile file(Path("page.html"));
      for (const std::string& line : c.lines) file.WriteLine(line);
      file.Commit();
    }
    EXPECT_EQ(Read("page.html"), c.bytes) << testing::PrintToString(c.lines);
    EXPECT_EQ(Entries(), Names{"page.html"});
  }
}

TEST_F(TextOutputFileTest, ATargetMayHaveTheLongestNameAFolderHolds) {
  const std::string name(255, 'n');
  platform::WriteTextFile(Path(name), {"long"});
  EXPECT_EQ(Read(name), "long\r\n");
  EXPECT_EQ(Entries(), Names{name});
}

TEST_F(TextOutputFileTest, ReplacingKeepsNothingOfTheOldFile) {
  Write("page.html", std::string(10000, 'o'));
  platform::TextOutputFile file(Path("page.html"));
  file.WriteLine("new");
  file.Commit();
  EXPECT_EQ(Read("page.html"), "new\r\n");
}

TEST_F(TextOutputFileTest, TheTargetChangesOnlyOnCommit) {
  Write("page.html", "old\r\n");
  {
    platform::TextOutputFile file(Path("page.html"));
    file.WriteLine(std::string(3 << 20, 'n'));  // more than one chunk: written out already
    EXPECT_EQ(Read("page.html"), "old\r\n");
    Names names = Entries();
    ASSERT_EQ(names.size(), 2u);
    names.erase("page.html");
    EXPECT_EQ(names.begin()->front(), '.') << "the temporary file is hidden: " << *names.begin();
  }
  // Never committed: the old page stays and the temporary file is gone.
  EXPECT_EQ(Read("page.html"), "old\r\n");
  EXPECT_EQ(Entries(), Names{"page.html"});
}

// A large page whose every line differs, so that a lost, doubled or misplaced piece shows.
// Half its lines go through WriteLine, half through Write, some of them larger than a chunk.
std::string WriteNumberedLines(platform::TextOutputFile& file, std::size_t totalBytes) {
  std::string expected;
  for (std::size_t number = 0; expected.size() < totalBytes; ++number) {
    std::string line = "line " + std::to_string(number) + ' ';
    line.append(number % 997, static_cast<char>('a' + number % 26));
    if (number % 2 == 0) {
      file.WriteLine(line);
    } else {
      if (number % 101 == 1) line.append(std::size_t{3} << 20, 'z');
      file.Write(line + "\r\n");
    }
    expected += line + "\r\n";
  }
  return expected;
}

// Where two large contents first differ, for a failure message that stays readable.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  auto where = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(where.first - actual.begin());
}

TEST_F(TextOutputFileTest, ALargePageIsCommittedWholeAndByteExact) {
  // Many chunks, some of them written straight from the caller's text.
  for (std::size_t size : {std::size_t{9} << 20, std::size_t{40} << 20}) {
    Write("page.html", "old\r\n");
    std::string expected;
    {
      platform::TextOutputFile file(Path("page.html"));
      expected = WriteNumberedLines(file, size);
      file.Commit();
    }
    EXPECT_EQ(FirstDifference(Read("page.html"), expected), "") << "page of " << size;
    EXPECT_EQ(Entries(), Names{"page.html"}) << "page of " << size;
  }
}

TEST_F(TextOutputFileTest, ALargePageAbandonedHalfWayLeavesTheOldPage) {
  for (std::size_t size : {std::size_t{9} << 20, std::size_t{30} << 20}) {
    Write("page.html", "old\r\n");
    {
      platform::TextOutputFile file(Path("page.html"));
      WriteNumberedLines(file, size);
    }
    EXPECT_EQ(Read("page.html"), "old\r\n") << "page of " << size;
    EXPECT_EQ(Entries(), Names{"page.html"}) << "page of " << size;
  }
}

TEST_F(TextOutputFileTest, ATargetThatCannotBeWrittenRaisesAndCreatesNothing) {
  fs::create_directory(Path("folder"));
  Write("scene.pov", "sphere");
  const struct {
    std::string path;
    int expected;
  } cases[] = {
      {"", number::BadFileNameOrNumber},
      {Path("page.html") + '\0' + "x", number::BadFileNameOrNumber},
      {Path("missing/page.html"), number::PathNotFound},
      {Path("missing/deeper/page.html"), number::PathNotFound},
      {Path("scene.pov/page.html"), number::PathNotFound},
      {Path("folder"), number::PathFileAccessError},
      {Path("folder/"), number::PathFileAccessError},
      {"/dev/null", number::PathFileAccessError},
  };
  const Names before = Entries();
  for (const auto& c : cases) {
    auto error = testsupport::ErrorOf([&] { platform::TextOutputFile file(c.path); });
    ASSERT_TRUE(error) << "no error for " << c.path;
    EXPECT_EQ(error->Number(), c.expected) << c.path;
    EXPECT_EQ(error->Source(), c.path);
    EXPECT_EQ(Entries(), before) << c.path;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(TextOutputFileTest, AReadOnlyTargetIsLeftAlone) {
  // No write bit at all counts as read-only even for a user who could write it anyway.
  Write("page.html", "old\r\n");
  fs::permissions(Path("page.html"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(ErrorNumberOf([&] { platform::TextOutputFile file(Path("page.html")); }),
            number::PermissionDenied);
  EXPECT_EQ(ErrorNumberOf([&] { platform::WriteTextFile(Path("page.html"), {"new"}); }),
            number::PermissionDenied);
  EXPECT_EQ(Read("page.html"), "old\r\n");
  EXPECT_EQ(PermissionsOf("page.html"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(Entries(), Names{"page.html"});
}

TEST_F(TextOutputFileTest, AFolderThatCannotBeWrittenIsDenied) {
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes into every folder";
  fs::create_directory(Path("locked"));
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(ErrorNumberOf([&] { platform::TextOutputFile file(Path("locked/page.html")); }),
            number::PermissionDenied);
  EXPECT_TRUE(fs::is_empty(Path("locked")));
}

TEST_F(TextOutputFileTest, AnExistingTargetKeepsItsPermissionBits) {
  const fs::perms cases[] = {
      fs::perms::owner_read | fs::perms::owner_write,
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
          fs::perms::others_read,
      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
  };
  for (fs::perms permissions : cases) {
    Write("page.html", "old");
    fs::permissions(Path("page.html"), permissions);
    platform::WriteTextFile(Path("page.html"), {"new"});
    EXPECT_EQ(PermissionsOf("page.html"), permissions) << static_cast<int>(permissions);
    EXPECT_EQ(Read("page.html"), "new\r\n");
  }
}

TEST_F(TextOutputFileTest, ALinkedTargetStaysALinkAndItsFileGetsTheContent) {
  fs::create_directory(Path("real"));
  Write("real/page.html", "old");
  const struct {
    const char* link;
    fs::path pointsTo;
  } cases[] = {
      {"absolute", Path("real/page.html")},
      {"relative", "real/page.html"},
      {"chained", "absolute"},
  };
  for (const auto& c : cases) fs::create_symlink(c.pointsTo, Path(c.link));
  for (const auto& c : cases) {
    platform::WriteTextFile(Path(c.link), {c.link});
    EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.link;
    EXPECT_EQ(fs::read_symlink(Path(c.link)), c.pointsTo) << c.link;
    EXPECT_EQ(Read("real/page.html"), std::string(c.link) + "\r\n") << c.link;
  }
  EXPECT_EQ(Entries(), (Names{"absolute", "chained", "real", "relative"}));
  EXPECT_EQ(fs::directory_iterator(Path("real"))->path().filename(), "page.html");

  // A dangling link creates the file it points to.
  fs::create_symlink("real/new.html", Path("dangling"));
  platform::WriteTextFile(Path("dangling"), {"created"});
  EXPECT_TRUE(fs::is_symlink(Path("dangling")));
  EXPECT_EQ(Read("real/new.html"), "created\r\n");

  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  EXPECT_EQ(ErrorNumberOf([&] { platform::WriteTextFile(Path("loop-a"), {"x"}); }),
            number::PathFileAccessError);
}

TEST_F(TextOutputFileTest, ARelativeTargetIsWrittenInTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder_.Path());
  int failure = ErrorNumberOf([] { platform::WriteTextFile("page.html", {"here"}); });
  fs::current_path(previous);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(Read("page.html"), "here\r\n");
  EXPECT_EQ(Entries(), Names{"page.html"});
}

TEST_F(TextOutputFileTest, WriteTextFileEncodesWindows1252) {
  platform::WriteTextFile(Path("list.txt"),
                          {"caf\xC3\xA9", "\xE2\x82\xAC \xC2\x81 \xC5\xB8", "", "plain"});
  EXPECT_EQ(Read("list.txt"), "caf\xE9\r\n\x80 \x81 \x9F\r\n\r\nplain\r\n");
}

TEST_F(TextOutputFileTest, WriteTextFileRefusesACharacterTheCodePageLacksAndKeepsTheOldFile) {
  Write("list.txt", "old\r\n");
  for (const char* line : {"\xE2\x86\x92", "\xC2\x80", "\xF0\x9F\x98\x80", "\xFF"}) {
    EXPECT_EQ(ErrorNumberOf([&] {
                platform::WriteTextFile(Path("list.txt"), {"ok", line});
              }),
              number::InvalidProcedureCall)
        << testing::PrintToString(std::string(line));
    EXPECT_EQ(Read("list.txt"), "old\r\n");
    EXPECT_EQ(Entries(), Names{"list.txt"});
  }
}

#ifndef _WIN32
// Makes every file this process writes unable to grow past `limit` bytes, as a full disk
// would, for the lifetime of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

TEST_F(TextOutputFileTest, ADiskThatFillsUpLeavesTheOldPageAsItWas) {
  const std::string old = "old page\r\n";
  // Small pages fail when written out on Commit, large ones while being written.
  for (std::size_t lineLength : {std::size_t{100}, std::size_t{1} << 20}) {
    Write("page.html", old);
    int failure = 0;
    {
      FileSizeLimit limit(64 * 1024);
      failure = ErrorNumberOf([&] {
        platform::TextOutputFile file(Path("page.html"));
        for (int i = 0; i < 1000; ++i) file.WriteLine(std::string(lineLength, 'x'));
        file.Commit();
      });
    }
    EXPECT_EQ(failure, number::DiskFull) << "lines of " << lineLength;
    EXPECT_EQ(Read("page.html"), old) << "lines of " << lineLength;
    EXPECT_EQ(Entries(), Names{"page.html"}) << "lines of " << lineLength;
  }
}
#endif

}  // namespace
