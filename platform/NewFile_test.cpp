/*
 * Runs WriteNewFile in temporary folders and checks both its answer and what the folder holds
 * afterwards. The listing matters as much as the bytes, since it would show a temporary file left
 * behind.
 */
#include "platform/NewFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileNames;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

TEST(WriteNewFile, AFreeNameGetsTheWholeFile) {
  // The length is given because the text holds a NUL: 19 characters, CR, LF, NUL and 0xFF make 23
  // bytes.
  const std::string bytes("body { color: red }\r\n\0\xFF", 23);
  for (const auto& way : testsupport::kTemporaryFileWays) {
    SCOPED_TRACE(way.name);
    testsupport::TemporaryFileWayScope scope(way.named);
    testsupport::TempFolder folder;
    EXPECT_TRUE(platform::WriteNewFile(folder.File("velmora.css"), bytes));
    EXPECT_EQ(ReadBytes(folder.File("velmora.css")), bytes);
    EXPECT_EQ(FileNames(folder.Path()), std::set<std::string>{"velmora.css"});
  }
}

TEST(WriteNewFile, ATakenNameKeepsWhatHasIt) {
  testsupport::TempFolder folder;
  WriteBytes(folder.File("file"), "mine");
  fs::create_directory(folder.File("folder"));
  std::set<std::string> names{"file", "folder"};
#ifndef _WIN32
  fs::create_symlink("nowhere", folder.File("dangling"));
  names.insert("dangling");
#endif
  for (const std::string& name : names) {
    EXPECT_FALSE(platform::WriteNewFile(folder.File(name), "new")) << name;
  }
  EXPECT_EQ(ReadBytes(folder.File("file")), "mine");
  EXPECT_TRUE(fs::is_empty(folder.File("folder")));
  // The unchanged listing also shows that nothing was created at "nowhere" through the dangling
  // link.
  EXPECT_EQ(FileNames(folder.Path()), names);
}

TEST(WriteNewFile, AFolderThatCannotBeWrittenRaisesItsErrorAndGetsNothing) {
  testsupport::TempFolder folder;
  // Under a missing folder the name looks free, so the error comes from the write and not from the
  // check before it.
  EXPECT_EQ(testsupport::ErrorNumberOf(
                [&] { platform::WriteNewFile(folder.File("missing/velmora.css"), "x"); }),
            platform::ErrorNumber::PathNotFound);
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes into every folder";
  // Read and search rights let the name be looked up and found free, while the missing write right
  // stops a file being made.
  fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  const int number =
      testsupport::ErrorNumberOf([&] { platform::WriteNewFile(folder.File("velmora.css"), "x"); });
  fs::permissions(folder.Path(), fs::perms::owner_all);
  EXPECT_EQ(number, platform::ErrorNumber::PermissionDenied);
  EXPECT_TRUE(FileNames(folder.Path()).empty());
}

}  // namespace
