#include "convert/modFileIO.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

using testsupport::ErrorNumberOf;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

class FileIOTest : public ::testing::Test {
 protected:
  // Reads `bytes` as a scene file and returns the buffer.
  std::vector<std::string> Read(std::string_view bytes) {
    WriteBytes(folder_.File("scene.pov"), bytes);
    modFileIO::ReadSourceFile(folder_.File("scene.pov"));
    return {modFileIO::strLines.begin(), modFileIO::strLines.end()};
  }

  // Writes `lines` as a page and returns its bytes.
  std::string Page(std::vector<std::string> lines, const std::string& href) {
    modFileIO::strLines = convert::LineBuffer(lines);
    modFileIO::WriteHTMLFile(folder_.File("page.html"), href, {});
    return ReadBytes(folder_.File("page.html"));
  }

  testsupport::TempFolder folder_;
};

TEST_F(FileIOTest, ReaderKeepsLinesAsReadWithoutTrailingSpaces) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\xEF\xBB\xBF", {}},
      {"\r\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\n\r\n", {"a", "b", "c", ""}},
      {"  x  \r\n", {"  x"}},
      {"     \r\n", {""}},
      {"x  \t  \r\n", {"x  \t"}},
      {"\xEF\xBB\xBFsphere {}\r\n", {"sphere {}"}},
      {"caf\xE9 \x80", {"caf\xC3\xA9 \xE2\x82\xAC"}},
      {std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10),
       {"a", "b"}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.bytes), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(FileIOTest, SecondReadReplacesTheBuffer) {
  Read("one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(Read("four\r\n"), std::vector<std::string>{"four"});
}

TEST_F(FileIOTest, ReaderFailuresRaiseAndLeaveNoPartialBuffer) {
  fs::create_directory(folder_.Path() / "folder.pov");
  struct Case {
    std::string path;
    int number;
  };
  const Case cases[] = {
      {folder_.File("missing.pov"), platform::ErrorNumber::FileNotFound},
      {folder_.File("folder.pov"), platform::ErrorNumber::FileNotFound},
      {folder_.File("missing/scene.pov"), platform::ErrorNumber::FileNotFound},
      {"", platform::ErrorNumber::FileNotFound},
  };
  for (const Case& c : cases) {
    modFileIO::strLines = convert::LineBuffer(std::vector<std::string>{"left over"});
    EXPECT_EQ(ErrorNumberOf([&] { modFileIO::ReadSourceFile(c.path); }), c.number) << c.path;
    EXPECT_TRUE(modFileIO::strLines.empty()) << c.path;
  }
}

TEST_F(FileIOTest, UnreadableSceneRaisesPermissionDenied) {
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
  WriteBytes(folder_.File("locked.pov"), "sphere\r\n");
  fs::permissions(folder_.File("locked.pov"), fs::perms::none);
  EXPECT_EQ(ErrorNumberOf([&] { modFileIO::ReadSourceFile(folder_.File("locked.pov")); }),
            platform::ErrorNumber::PermissionDenied);
}

TEST_F(FileIOTest, ExistingPageIsReplacedWhole) {
  WriteBytes(folder_.File("page.html"), std::string(100000, 'x'));
  EXPECT_EQ(testsupport::PageLines(Page({"new"}, "")).size(), 13u);
}

TEST_F(FileIOTest, FailedWriteLeavesTheEarlierPageAsItWas) {
  Page({"earlier"}, "velmora.css");
  const std::string earlier = ReadBytes(folder_.File("page.html"));
  fs::create_directory(folder_.Path() / "folder.html");
  struct Case {
    std::string target;
    int number;
  };
  const Case cases[] = {
      {folder_.File("missing/page.html"), platform::ErrorNumber::PathNotFound},
      {folder_.File("folder.html"), platform::ErrorNumber::PathFileAccessError},
      {"", platform::ErrorNumber::BadFileNameOrNumber},
  };
  modFileIO::strLines = convert::LineBuffer(std::vector<std::string>{"later"});
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { modFileIO::WriteHTMLFile(c.target, "velmora.css", {}); }),
              c.number)
        << c.target;
  }
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "folder.html"));

  fs::permissions(folder_.File("page.html"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(ErrorNumberOf([&] { modFileIO::WriteHTMLFile(folder_.File("page.html"), "", {}); }),
            platform::ErrorNumber::PermissionDenied);
  EXPECT_EQ(ReadBytes(folder_.File("page.html")), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

// Whatever the scene's encoding and line ends, the page shows its lines exactly.
TEST_F(FileIOTest, PageShowsEverySceneLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"#declare A = <1, 2> & 3;   \r\n// \"x\"\r\n", {"#declare A = <1, 2> & 3;", "// \"x\""}},
      {"caf\xC3\xA9\n\xE2\x86\x92 \xE2\x82\xAC\r%VELTAGLT%b%VELTAGGT%",
       {"caf\xC3\xA9", "\xE2\x86\x92 \xE2\x82\xAC", "%VELTAGLT%b%VELTAGGT%"}},
      {"caf\xE9\r\n\x80\x81\x9D\r\n", {"caf\xC3\xA9", "\xE2\x82\xAC\xC2\x81\xC2\x9D"}},
  };
  for (const Case& c : cases) {
    Read(c.bytes);
    modFileIO::WriteHTMLFile(folder_.File("page.html"), "velmora.css", {});
    EXPECT_EQ(testsupport::PageText(ReadBytes(folder_.File("page.html"))), c.shown)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
