/*
 * Checks in a real scratch folder that a page appears whole under its name on commit, and that an
 * abandoned, refused, failed or interrupted write leaves the old page and no stray name. A typical
 * test writes an old page, runs a TextOutputFile or WriteTextFile over it, then compares the
 * bytes, the permission bits and the names left in the folder. Tests that depend on how the
 * temporary file is made loop over kTemporaryFileWays, and the scope object comes before the
 * TextOutputFile because its constructor already opens that file. Process-wide settings, such as
 * the umask and the file size limit, are held by scope objects that put them back before the next
 * case.
 */
#include "platform/TextOutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/PendingFiles.h"
#include "platform/Process.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
namespace number = platform::ErrorNumber;
using testsupport::ErrorNumberOf;
using Names = std::set<std::string>;

// googletest builds a new fixture object for each test, so no test sees the files of another. The
// helpers take names relative to `folder_`; Entries is the check for leftovers, since a forgotten
// temporary file shows up there as one name too many.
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
    // fs::status follows symbolic links, so for a link this answers the bits of the file it points
    // to. The mask keeps the set-id and sticky bits along with the rwx ones.
    return fs::status(Path(name)).permissions() & fs::perms::mask;
  }

  testsupport::TempFolder folder_;
};

TEST_F(TextOutputFileTest, WritesEveryLineWithCrLfAndLeavesNothingElse) {
  // The lines are bytes already in the code page, so 0xE9 must come out unchanged. No line at all
  // gives an empty file, while one empty line gives the two bytes of its line end.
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
      // The inner scope makes the destructor run before the checks: after a commit it must leave
      // the named file alone.
      platform::TextOutputFile file(Path("page.html"));
      for (const std::string& line : c.lines) file.WriteLine(line);
      file.Commit();
    }
    EXPECT_EQ(Read("page.html"), c.bytes) << testing::PrintToString(c.lines);
    EXPECT_EQ(Entries(), Names{"page.html"});
  }
}

// The temporary name has a fixed 29 characters (".velmora-", 16 hex digits, ".tmp") however long
// the target's name is. A name built by adding to these 255 characters would be too long for
// common file systems.
TEST_F(TextOutputFileTest, ATargetMayHaveTheLongestNameAFolderHolds) {
  const std::string name(255, 'n');
  platform::WriteTextFile(Path(name), {"long"});
  EXPECT_EQ(Read(name), "long\r\n");
  EXPECT_EQ(Entries(), Names{name});
}

// The old page is far longer than the new one: writing over it in place without cutting it would
// leave 9995 of its 10000 bytes behind the 5 new ones.
TEST_F(TextOutputFileTest, ReplacingKeepsNothingOfTheOldFile) {
  Write("page.html", std::string(10000, 'o'));
  platform::TextOutputFile file(Path("page.html"));
  file.WriteLine("new");
  file.Commit();
  EXPECT_EQ(Read("page.html"), "new\r\n");
}

TEST_F(TextOutputFileTest, TheTargetChangesOnlyOnCommit) {
  for (const auto& way : testsupport::kTemporaryFileWays) {
    SCOPED_TRACE(way.name);
    testsupport::TemporaryFileWayScope scope(way.named);
    Write("page.html", "old\r\n");
    {
      platform::TextOutputFile file(Path("page.html"));
      file.WriteLine(std::string(3 << 20, 'n'));  // more than one chunk: written out already
      EXPECT_EQ(Read("page.html"), "old\r\n");
      Names names = Entries();
      names.erase("page.html");
      if (way.named || testsupport::kOnWindows) {  // Windows has no unnamed files
        // An assertion rather than an expectation, because the next line dereferences the first
        // name, which an empty set does not have.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names.begin()->front(), '.')
            << "the temporary file is hidden: " << *names.begin();
      } else {
        EXPECT_EQ(names, Names{}) << "the file being written has no name";
      }
    }
    // Never committed: the old page stays and the temporary file is gone.
    EXPECT_EQ(Read("page.html"), "old\r\n");
    EXPECT_EQ(Entries(), Names{"page.html"});
  }
}

#ifndef _WIN32
// The permission bits of every file this process is writing in `folder`, not named yet.
std::vector<fs::perms> ModesOfFilesBeingWritten(const fs::path& folder) {
  std::vector<fs::perms> modes;
  for (const fs::path& file : testsupport::FilesBeingWritten(folder)) {
    modes.push_back(fs::status(file).permissions() & fs::perms::mask);
  }
  return modes;
}

// Sets the umask for the lifetime of the object.
class UmaskScope {
 public:
  // umask() answers the mask it replaces, so one call both sets the new one and saves the old. The
  // mask belongs to the whole process; a copy of this object would restore it a second time, hence
  // the deleted copies.
  explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;
  ~UmaskScope() { umask(saved_); }

 private:
  mode_t saved_;
};

TEST_F(TextOutputFileTest, AFileIsPrivateWhileWrittenAndGetsItsFinalModeOnlyWhenNamed) {
  // A new file gets 0666 without the umask's bits: 0666 with umask 027 leaves 0640. A replaced
  // file's mode must ignore the umask: 0666 under umask 077 stays 0666, where applying the mask
  // would give 0600.
  const struct {
    const char* what;
    std::optional<fs::perms> existing;
    mode_t umask;
    fs::perms final;
  } cases[] = {
      {"new file, open umask", std::nullopt, 0, fs::perms(0666)},
      {"new file, umask 027", std::nullopt, 027, fs::perms(0640)},
      {"replacing a file open to all", fs::perms(0666), 077, fs::perms(0666)},
      {"replacing a private file", fs::perms(0600), 0, fs::perms(0600)},
  };
  for (const auto& way : testsupport::kTemporaryFileWays) {
    testsupport::TemporaryFileWayScope scope(way.named);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.what);
      UmaskScope mask(c.umask);
      // Removes the page of the case before, so that the "new file" cases really find no target
      // and take their mode from the umask.
      fs::remove(Path("page.html"));
      if (c.existing) {
        Write("page.html", "old\r\n");
        // Set explicitly because the umask of the case already applies when Write creates the
        // page; fs::permissions is not subject to it.
        fs::permissions(Path("page.html"), *c.existing);
      }
      platform::TextOutputFile file(Path("page.html"));
      file.WriteLine(std::string(3 << 20, 'n'));  // on the disk already
      // Exactly one file is being written, and it is 0600 whatever the umask or the old page's
      // mode. The 3 MiB line is above the direct-write size, so its content has left the buffer
      // and would be readable if the mode were wider.
      EXPECT_EQ(ModesOfFilesBeingWritten(folder_.Path()), std::vector<fs::perms>{fs::perms(0600)});
      file.Commit();
      // `file` is still alive here, so this shows that Commit itself closes the file and does not
      // leave it to the destructor.
      EXPECT_EQ(ModesOfFilesBeingWritten(folder_.Path()), std::vector<fs::perms>{});
      EXPECT_EQ(PermissionsOf("page.html"), c.final);
      EXPECT_EQ(Entries(), Names{"page.html"});
    }
  }
}

// The new content is a new file, which would belong to root, the user running the test. Keeping
// the owner therefore takes an explicit step in Commit, and without it the page's owner would lose
// access to a 0640 file.
TEST_F(TextOutputFileTest, RootReplacingAnotherUsersFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kOwner = 65534;  // nobody
  constexpr gid_t kGroup = 65534;
  for (const auto& way : testsupport::kTemporaryFileWays) {
    SCOPED_TRACE(way.name);
    testsupport::TemporaryFileWayScope scope(way.named);
    Write("page.html", "old\r\n");
    ASSERT_EQ(chown(Path("page.html").c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(Path("page.html").c_str(), 0640), 0);
    platform::WriteTextFile(Path("page.html"), {"new"});
    struct stat status {};
    ASSERT_EQ(stat(Path("page.html").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOwner);
    EXPECT_EQ(status.st_gid, kGroup);
    // Compares the set-id and sticky bits too, so none of them may appear with the change of
    // owner.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Read("page.html"), "new\r\n");
  }
}

// A child process writes part of a file and is ended; the folder shows what it left.
TEST_F(TextOutputFileTest, AProgramEndedWhileWritingLeavesNoTemporaryFile) {
  const struct {
    const char* what;
    int signal;  // 0: ended through EndProcess
  } endings[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"EndProcess", 0}};
  // Not 0, so that an ordinary successful exit of the child cannot pass for the ending under test.
  constexpr int kEndedStatus = 3;
  for (const auto& way : testsupport::kTemporaryFileWays) {
    testsupport::TemporaryFileWayScope scope(way.named);
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(way.name) + ", " + ending.what);
      Write("page.html", "old\r\n");
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        platform::TextOutputFile file(Path("page.html"));
        file.WriteLine(std::string(3 << 20, 'n'));
        // A signal kills the child here without running the destructor of `file`, so the cleanup
        // cannot rest on it. Should raise() return, the child goes on to EndProcess and exits with
        // 3, which the WIFSIGNALED check below reports as a failure. Either way the child does not
        // run on into the parent's part of the test.
        if (ending.signal != 0) raise(ending.signal);
        platform::EndProcess(kEndedStatus);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (ending.signal != 0) {
        // The child must be seen to die of the signal itself, as a shell expects, and not to turn
        // it into an exit status.
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), ending.signal);
      } else {
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), kEndedStatus);
      }
      EXPECT_EQ(Entries(), Names{"page.html"});
      EXPECT_EQ(Read("page.html"), "old\r\n");
    }
  }
}
#endif

TEST_F(TextOutputFileTest, AnInterruptionRemovesPendingFilesByTheirUtf8Names) {
  // The second name holds an accented letter, an arrow and a CJK character. The last two do not
  // exist in Windows-1252, so a removal that took the name through that code page would miss the
  // file.
  for (const char* name : {".velmora-pending.tmp", "caf\xC3\xA9 \xE2\x86\x92 \xE6\x97\xA5.tmp"}) {
    Write(name, "x");
    platform::RegisterPendingFile(Path(name));
  }
  platform::RemovePendingFiles();  // what an interruption and EndProcess do
  EXPECT_EQ(Entries(), Names{});
}

// Protection goes by the file's identity, not by its path: the scene is refused under its own name
// and under a second one. The constructor raises before it opens a temporary file, so the folder's
// names stay as they were.
TEST_F(TextOutputFileTest, TheFileAProtectedIdentityNamesIsNeverReplaced) {
  Write("scene.pov", "sphere\r\n");
  Write("other.pov", "box\r\n");
  // A second name of the scene: on Windows, which has no symbolic links here, a hard link.
  if (testsupport::kOnWindows) {
    fs::create_hard_link(Path("scene.pov"), Path("link.pov"));
  } else {
    fs::create_symlink("scene.pov", Path("link.pov"));
  }
  auto identityOf = [&](std::string_view name) { return testsupport::IdentityOf(Path(name)); };
  const platform::ProtectedFile scene{identityOf("scene.pov"), "would replace its own scene"};
  for (const char* target : {"scene.pov", "link.pov"}) {
    auto error = testsupport::ErrorOf([&] { platform::TextOutputFile file(Path(target), scene); });
    ASSERT_TRUE(error) << target;
    EXPECT_EQ(error->Number(), number::PathFileAccessError) << target;
    EXPECT_EQ(error->Description(), scene.refusal) << target;
    // The source is the path as the caller gave it, so for link.pov it names the link and not the
    // scene behind it.
    EXPECT_EQ(error->Source(), Path(target));
  }
  EXPECT_EQ(Read("scene.pov"), "sphere\r\n");
  EXPECT_EQ(Entries(), (Names{"link.pov", "other.pov", "scene.pov"}));

  // other.pov exists with another identity, and new.html has no identity to compare yet; a
  // protected file must hinder neither.
  for (const char* target : {"other.pov", "new.html"}) {
    platform::TextOutputFile file(Path(target), scene);
    file.WriteLine("written");
    file.Commit();
    EXPECT_EQ(Read(target), "written\r\n");
  }
}

// A large page whose every line differs, so that a lost, doubled or misplaced piece shows.
// Half its lines go through WriteLine, half through Write, some of them larger than a chunk.
std::string WriteNumberedLines(platform::TextOutputFile& file, std::size_t totalBytes) {
  std::string expected;
  // Stops after the first line that reaches `totalBytes`, so the page may be larger than asked by
  // up to one line, which can be over 3 MiB.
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
  // The four-iterator form stops at the end of the shorter content. When one is a cut-off copy of
  // the other, the byte reported is the shorter one's length, which is why both sizes are in the
  // message.
  auto where = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(where.first - actual.begin());
}

TEST_F(TextOutputFileTest, ALargePageIsCommittedWholeAndByteExact) {
  // Many chunks, some of them written straight from the caller's text.
  for (std::size_t size : {std::size_t{9} << 20, std::size_t{40} << 20}) {
    // An old page makes this a replacing file, the kind whose disk writes may start early. Both
    // sizes are above the default step of 8 MiB.
    Write("page.html", "old\r\n");
    std::string expected;
    {
      platform::TextOutputFile file(Path("page.html"));
      expected = WriteNumberedLines(file, size);
      file.Commit();
    }
    EXPECT_EQ(FirstDifference(Read("page.html"), expected), "") << "page of " << size;
    EXPECT_EQ(Entries(), Names{"page.html"}) << "page of " << size;
#ifndef _WIN32
    // No block set aside ahead of the writes is left past the page's end.
    struct stat status {};
    ASSERT_EQ(stat(Path("page.html").c_str(), &status), 0);
    // st_blocks counts units of 512 bytes. The 64 KiB on top allow for rounding up to whole file
    // system blocks, yet are too little to hide room reserved for further chunks.
    EXPECT_LE(static_cast<std::uint64_t>(status.st_blocks) * 512, expected.size() + (64 << 10))
        << "page of " << size;
#endif
  }
}

// Both sizes pass the 8 MiB step, so the destructor may find disk writes already started; it has
// to end them before it closes the file they work on.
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

// Whether the disk writes of a replacing page start at every write, every few of them or
// never before the rename, the page is committed whole, and an abandoned one leaves the old.
TEST_F(TextOutputFileTest, EveryWritebackStepKeepsAPageWholeOrNothing) {
  // Step 0 is reached by each write, and the largest value by none, which leaves all disk writes
  // to the end. The steps between lie below and at the size of one chunk.
  for (std::uint64_t step : {std::uint64_t{0}, std::uint64_t{64} << 10, std::uint64_t{1} << 20,
                             std::numeric_limits<std::uint64_t>::max()}) {
    for (bool commit : {true, false}) {
      Write("page.html", "old\r\n");
      // Holds the old page until Commit has returned, so the same comparison serves the committed
      // and the abandoned round.
      std::string expected = "old\r\n";
      {
        platform::TextOutputFile file(Path("page.html"), std::nullopt, {.step = step});
        const std::string written = WriteNumberedLines(file, std::size_t{5} << 20);
        if (commit) {
          file.Commit();
          expected = written;
        }
      }
      const std::string what = "step " + std::to_string(step) + (commit ? ", committed" : "");
      EXPECT_EQ(FirstDifference(Read("page.html"), expected), "") << what;
      EXPECT_EQ(Entries(), Names{"page.html"}) << what;
    }
  }
}

TEST_F(TextOutputFileTest, ATargetThatCannotBeWrittenRaisesAndCreatesNothing) {
  fs::create_directory(Path("folder"));
  Write("scene.pov", "sphere");
  // The cases end in different checks. The empty path and the NUL fail on the text alone. The next
  // three find no target and then a folder that is missing or, for scene.pov, a plain file.
  // "folder" exists but is no regular file, while "folder/" has an empty last component and is
  // refused before the file system is asked. The NUL is added as a single char, since a string
  // literal would end at it.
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
      {testsupport::kNullDevice, number::PathFileAccessError},
  };
  const Names before = Entries();
  for (const auto& c : cases) {
    auto error = testsupport::ErrorOf([&] { platform::TextOutputFile file(c.path); });
    ASSERT_TRUE(error) << "no error for " << c.path;
    EXPECT_EQ(error->Number(), c.expected) << c.path;
    EXPECT_EQ(error->Source(), c.path);
    EXPECT_EQ(Entries(), before) << c.path;
  }
  if (!testsupport::kOnWindows) {
    // A write that replaced its target without looking at the type would, run as root, leave a
    // plain file in place of the device.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

TEST_F(TextOutputFileTest, AReadOnlyTargetIsLeftAlone) {
  // No write bit at all counts as read-only even for a user who could write it anyway.
  Write("page.html", "old\r\n");
  fs::permissions(Path("page.html"), fs::perms::owner_read | fs::perms::group_read);
  // Read back instead of reusing the bits just set: Windows keeps a single attribute and may
  // report other bits for it.
  const fs::perms readOnly = PermissionsOf("page.html");  // on Windows, the read-only attribute
  EXPECT_EQ(ErrorNumberOf([&] { platform::TextOutputFile file(Path("page.html")); }),
            number::PermissionDenied);
  EXPECT_EQ(ErrorNumberOf([&] { platform::WriteTextFile(Path("page.html"), {"new"}); }),
            number::PermissionDenied);
  EXPECT_EQ(Read("page.html"), "old\r\n");
  EXPECT_EQ(PermissionsOf("page.html"), readOnly);
  EXPECT_EQ(Entries(), Names{"page.html"});
}

TEST_F(TextOutputFileTest, AFolderThatCannotBeWrittenIsDenied) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes into every folder";
  fs::create_directory(Path("locked"));
  // The execute bit stays so that the target can be looked up and found missing; the failure then
  // comes from creating the temporary file. The read bit lets is_empty list the folder afterwards.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(ErrorNumberOf([&] { platform::TextOutputFile file(Path("locked/page.html")); }),
            number::PermissionDenied);
  EXPECT_TRUE(fs::is_empty(Path("locked")));
}

TEST_F(TextOutputFileTest, AnExistingTargetKeepsItsPermissionBits) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  // The modes are 0600, 0644 and 0750. The last has execute bits, which a new file does not get,
  // so they can only come from the replaced page. Each mode lets the owner write, or the target
  // would count as read-only.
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

#ifdef _WIN32
TEST_F(TextOutputFileTest, AnExistingTargetKeepsItsAttributes) {
  const std::wstring page = platform::PathOf(Path("page.html")).wstring();
  const DWORD cases[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE};
  for (DWORD attributes : cases) {
    Write("page.html", "old");
    ASSERT_TRUE(SetFileAttributesW(page.c_str(), attributes));
    // Skips where the attributes do not even stick to the old page, since nothing could then be
    // said about keeping them.
    if ((GetFileAttributesW(page.c_str()) & attributes) != attributes) {
      GTEST_SKIP() << "this file system keeps no such attributes for Wine";
    }
    platform::WriteTextFile(Path("page.html"), {"new"});
    EXPECT_EQ(GetFileAttributesW(page.c_str()) & attributes, attributes) << attributes;
    EXPECT_EQ(Read("page.html"), "new\r\n");
    // Back to a plain file for the next round's Write: Windows can refuse to overwrite a hidden or
    // system file when the opener does not name those attributes.
    SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(TextOutputFileTest, AFileIsPrivateWhileWrittenAndLeavesNothingWhenAbandoned) {
  Write("page.html", "old\r\n");
  {
    platform::TextOutputFile file(Path("page.html"));
    file.WriteLine("new");
    const Names entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    // The set is sorted and holds two names, so the temporary one is whichever end is not
    // page.html.
    const std::string temporary =
        *entries.begin() == "page.html" ? *entries.rbegin() : *entries.begin();
    // No other program may open it to read or write while it is written.
    HANDLE other = CreateFileW(platform::PathOf(Path(temporary)).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // This opener offers to share reading, writing and deleting, so the refusal stems from how the
    // writer holds its own handle.
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << temporary;
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  EXPECT_EQ(Read("page.html"), "old\r\n");
  EXPECT_EQ(Entries(), Names{"page.html"});
}

TEST_F(TextOutputFileTest, ATargetAnotherProgramHoldsIsLeftAloneWith70) {
  Write("page.html", "old\r\n");
  // Sharing is granted for reading only. Without FILE_SHARE_DELETE, Windows does not let another
  // opener move a file over this one or delete it while the handle is open.
  HANDLE held =
      CreateFileW(platform::PathOf(Path("page.html")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorNumberOf([&] { platform::WriteTextFile(Path("page.html"), {"new"}); }),
            number::PermissionDenied);
  CloseHandle(held);
  EXPECT_EQ(Read("page.html"), "old\r\n");
  EXPECT_EQ(Entries(), Names{"page.html"});
}
#endif

TEST_F(TextOutputFileTest, ALinkedTargetStaysALinkAndItsFileGetsTheContent) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  fs::create_directory(Path("real"));
  Write("real/page.html", "old");
  // "chained" points to "absolute", which points to the page, so it takes two hops; "relative"
  // must be resolved from the link's own folder, not the current one.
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
    // Each round writes the link's own name as content, so a page left over from the round before
    // cannot pass the check.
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

  // Each link leads to the other, so following them never ends by itself. ResolveLinks follows 40
  // links and raises ELOOP when it meets yet another, which arrives here as error 75.
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  EXPECT_EQ(ErrorNumberOf([&] { platform::WriteTextFile(Path("loop-a"), {"x"}); }),
            number::PathFileAccessError);
}

TEST_F(TextOutputFileTest, ARelativeTargetIsWrittenInTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder_.Path());
  // The error is caught as a number, 0 for none, and checked only after the current folder is
  // restored: that folder is process-wide, and later tests must not run inside a scratch folder
  // that is gone.
  int failure = ErrorNumberOf([] { platform::WriteTextFile("page.html", {"here"}); });
  fs::current_path(previous);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(Read("page.html"), "here\r\n");
  EXPECT_EQ(Entries(), Names{"page.html"});
}

TEST_F(TextOutputFileTest, WriteTextFileEncodesWindows1252) {
  // U+20AC becomes 0x80 and U+0178 becomes 0x9F, unlike their code points. U+0081 passes as 0x81,
  // a byte to which Windows-1252 gives no character.
  platform::WriteTextFile(Path("list.txt"),
                          {"caf\xC3\xA9", "\xE2\x82\xAC \xC2\x81 \xC5\xB8", "", "plain"});
  EXPECT_EQ(Read("list.txt"), "caf\xE9\r\n\x80 \x81 \x9F\r\n\r\nplain\r\n");
}

TEST_F(TextOutputFileTest, WriteTextFileRefusesACharacterTheCodePageLacksAndKeepsTheOldFile) {
  Write("list.txt", "old\r\n");
  // An arrow, U+0080, an emoji and a byte that is no UTF-8. U+0080 has no place because byte 0x80
  // is the euro sign. The good line before each is already in the buffer when the error is raised,
  // so the destructor has to throw it away.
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
  // SIGXFSZ is ignored before the limit is set, because by default it ends the process; ignored, a
  // write past the limit fails with EFBIG instead. Only the soft limit is lowered, as an
  // unprivileged process cannot raise its hard limit again.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Undone in reverse order, so that the limit is never in force while the signal could end the
  // process.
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
  // Small pages fail when written out on Commit, large ones while being written, and the
  // largest once their disk writes have been started beside the writing, at the usual step
  // or at every megabyte.
  struct Case {
    std::size_t lineLength;
    rlim_t sizeLimit;
    platform::WritebackSettings writeback;
  };
  // The first case makes 1000 lines of 102 bytes, 102000 in all: less than a chunk, so nothing is
  // written before Commit, which then passes the 65536 allowed. In the others each 1 MiB line goes
  // out directly, so the limit is met inside WriteLine. 20 MiB lies beyond the default step of 8
  // MiB, and 5 MiB beyond several steps of one.
  for (const Case& c : {Case{100, 64 << 10, {}}, Case{1 << 20, 64 << 10, {}},
                        Case{1 << 20, 20 << 20, {}}, Case{1 << 20, 5 << 20, {.step = 1 << 20}}}) {
    Write("page.html", old);
    int failure = 0;
    {
      // Its scope ends before the checks, because the limit holds for the whole process, including
      // the test's own writes.
      FileSizeLimit limit(c.sizeLimit);
      failure = ErrorNumberOf([&] {
        platform::TextOutputFile file(Path("page.html"), std::nullopt, c.writeback);
        // More than any of the limits allows; the error raised by the failing write leaves the
        // loop long before 1000 lines of 1 MiB are made.
        for (int i = 0; i < 1000; ++i) file.WriteLine(std::string(c.lineLength, 'x'));
        file.Commit();
      });
    }
    const std::string what = "lines of " + std::to_string(c.lineLength) + ", files up to " +
                             std::to_string(c.sizeLimit) + ", writeback every " +
                             std::to_string(c.writeback.step);
    EXPECT_EQ(failure, number::DiskFull) << what;
    EXPECT_EQ(Read("page.html"), old) << what;
    EXPECT_EQ(Entries(), Names{"page.html"}) << what;
  }
}
#endif

}  // namespace
