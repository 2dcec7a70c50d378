/*
 * Checks the path functions against tables that pair each input with the text expected back. The
 * PathText tests need no files, since those functions work on the text alone. SystemPath, built on
 * Windows only, compares what PathOf hands over with what Utf8Of shows again. WrittenPath needs
 * real links, so it first builds a small tree in a temporary folder.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/ProgramFolder.h"
#include "testsupport/TestSupport.h"

namespace {

// `path` with the system's separator for each "/".
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
  return path;
}

TEST(PathText, JoinPathAddsASeparatorOnlyWhereOneIsMissing) {
  // Only the separator that the join adds is the system's; those in the inputs stay as written, so
  // just the middle one of "site/pages/sub/b.pov" is native. An empty name still gets its
  // separator.
  const struct {
    std::string folder, name, joined;
  } cases[] = {
      {"a", "b.pov", Native("a/b.pov")},
      {"a/", "b.pov", "a/b.pov"},
      {"", "b.pov", "b.pov"},
      {"a", "", Native("a/")},
      {"site/pages", "sub/b.pov", "site/pages" + Native("/") + "sub/b.pov"},
      {"a", "/b.pov", "/b.pov"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
}

TEST(PathText, NormalPathTakesDotsAndDoubleDotsOut) {
  // A ".." with no name before it has to stay: in "a/../.." the first one cancels "a" and the
  // second is left.
  const struct {
    std::string path, normal;
  } cases[] = {
      {"sub/x/../deeper/c.pov", Native("sub/deeper/c.pov")},
      {"./a.pov", "a.pov"},
      {"a//b", Native("a/b")},
      {"../w/d.pov", Native("../w/d.pov")},
      {"a/..", "."},
      {"a/../..", ".."},
      {"/data/gallery/", Native("/data/gallery/")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NormalPath(c.path), c.normal) << c.path;
}

TEST(PathText, FolderLastNameAndExtensionOfAPath) {
  // "/a/b/" ends in an empty name, so its folder is "/a/b", while LastNameOf steps past that empty
  // name to "b".
  const struct {
    std::string path, folder, lastName, extension;
  } cases[] = {
      {"a/b/c.pov", "a/b", "c.pov", ".pov"},
      {"c.pov", "", "c.pov", ".pov"},
      {"/a/b/", "/a/b", "b", ""},
      {"/", "/", "", ""},
      {"a.b.POV", "", "a.b.POV", ".POV"},
      {"d.x/.pov", "d.x", ".pov", ""},
      {"a.", "", "a.", "."},
      {"..", "", "..", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::FolderOfPath(c.path), c.folder);
    EXPECT_EQ(platform::LastNameOf(c.path), c.lastName);
    EXPECT_EQ(platform::ExtensionOf(c.path), c.extension);
  }
}

// An absolute path as the system writes one.
#ifdef _WIN32
constexpr const char* kAbsolute = "C:\\b";
#else
// On Windows a path without a drive counts as relative, so "/b" would not serve as the absolute
// case there.
constexpr const char* kAbsolute = "/b";
#endif

TEST(PathText, APathStaysBelowItsStartUnlessItClimbsOutOrIsAbsolute) {
  // The first name is compared whole, so "..a" is an ordinary folder, while "a/../../b" comes down
  // to "../b" and climbs out.
  const struct {
    std::string path;
    bool staysBelow;
  } cases[] = {
      {"a/../b", true}, {"./a", true},        {"..a/b", true}, {"", true},
      {"../b", false},  {"a/../../b", false}, {"..", false},   {kAbsolute, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::StaysBelowItsStart(c.path), c.staysBelow) << c.path;
}

#ifdef _WIN32
TEST(PathText, AWindowsDriveIsARootToo) {
  // A drive alone gets no separator, since "C:\b.pov" would name a file in the root and not in the
  // drive's current folder.
  EXPECT_EQ(platform::JoinPath("C:", "b.pov"), "C:b.pov");
  EXPECT_EQ(platform::JoinPath("a", "C:\\b.pov"), "C:\\b.pov");
  EXPECT_EQ(platform::NormalPath("C:/x/../a.pov"), "C:\\a.pov");
  EXPECT_EQ(platform::LastNameOf("C:\\gallery\\"), "gallery");
  EXPECT_FALSE(platform::StaysBelowItsStart("C:\\b"));
}
#endif

TEST(PathText, ResolvedNameIsTheNameTheSystemOpens) {
  // Windows drops a last name's trailing dots and spaces; other systems open every name as
  // it is written.
  const bool trims = testsupport::kOnWindows;
  // Only the end of the last name is trimmed: the dot inside "a. b.pov" stays, and ".." is kept as
  // the parent folder.
  const struct {
    std::string path, resolved;
  } cases[] = {
      {"a.pov", "a.pov"},
      {"a.pov.", trims ? "a.pov" : "a.pov."},
      {"a.pov ", trims ? "a.pov" : "a.pov "},
      {"sub/a.pov . .", trims ? "sub/a.pov" : "sub/a.pov . ."},
      {"sub/..", "sub/.."},
      {"a. b.pov", "a. b.pov"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ResolvedNameOf(c.path), c.resolved) << c.path;
}

#ifdef _WIN32
// What reaches the system: a drive-relative path resolved against its drive's current folder,
// a long one in the \\?\ form, which no text of the program shows.
TEST(SystemPath, DriveRelativeAndLongPathsReachTheSystemResolved) {
  namespace fs = std::filesystem;
  const std::wstring current = fs::current_path().native();
  const std::string drive = platform::Utf8Of(fs::current_path().root_name());
  const std::string folder = std::string(50, 'd');
  std::string longPath = drive + "\\";
  // Six levels of 51 characters, with "C:\" and "a.pov", make 314, beyond the 260 of an ordinary
  // Windows path.
  for (int level = 0; level < 6; ++level) longPath += folder + "\\";
  longPath += "a.pov";
  // A short path keeps its trailing dot, and one given with the prefix keeps that in both forms.
  const struct {
    std::string given;
    std::wstring system;  // what the system is handed
    std::string shown;    // the path's text again
  } cases[] = {
      {drive + "a.pov", current + L"\\a.pov", platform::Utf8Of(fs::current_path() / "a.pov")},
      {"C:\\x\\a.pov.", L"C:\\x\\a.pov.", "C:\\x\\a.pov."},
      {longPath, L"\\\\?\\" + platform::LexicalPathOf(longPath).native(), longPath},
      {drive + "/" + folder + "/../" + longPath.substr(3),
       L"\\\\?\\" + platform::LexicalPathOf(longPath).native(), longPath},
      {"\\\\?\\C:\\x\\a.pov.", L"\\\\?\\C:\\x\\a.pov.", "\\\\?\\C:\\x\\a.pov."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const fs::path system = platform::PathOf(c.given);
    EXPECT_EQ(system.native(), c.system);
    EXPECT_EQ(platform::Utf8Of(system), c.shown);
  }
}
#endif

TEST(WrittenPath, FollowsEveryLinkOnTheWayAndStopsWhereNothingIsYet) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  testsupport::TempFolder folder;
  namespace fs = std::filesystem;
  fs::create_directories(folder.File("real/sub"));
  fs::create_directory_symlink("real", folder.File("linked"));
  fs::create_symlink("sub/page.html", folder.File("real/link.html"));
  fs::create_symlink("../gone/x.html", folder.File("real/dangling.html"));
  fs::create_symlink("loop", folder.File("loop"));
  // The temporary folder may itself lie behind a link, which WrittenPathOf would follow too, so
  // the expected paths start from its canonical form.
  const std::string real = platform::Utf8Of(fs::canonical(folder.Path()) / "real");
  // "dangling.html" is read from "real", so its "../gone" lands beside that folder. "loop" points
  // at itself: each hop leads back to the same path until the hop limit ends the walk there.
  const struct {
    std::string given, written;
  } cases[] = {
      {"linked/sub/a.html", real + "/sub/a.html"},
      {"linked/new/deeper/a.html", real + "/new/deeper/a.html"},
      {"linked/link.html", real + "/sub/page.html"},
      {"linked/sub/../dangling.html",
       platform::Utf8Of(fs::canonical(folder.Path())) + "/gone/x.html"},
      {"loop", platform::Utf8Of(fs::canonical(folder.Path()) / "loop")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::WrittenPathOf(folder.File(c.given)), c.written) << c.given;
  }
}

}  // namespace
