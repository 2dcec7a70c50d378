/*
 * Checks how wildcard patterns expand to file names, which arguments count as holding a wildcard
 * and, on Windows, how UTF-16 arguments become UTF-8. The expansion tests run on real files: the
 * fixture fills a scratch folder, Expand puts that folder before each pattern and strips it from
 * each match, and the tables compare plain relative names. The other two groups touch no files.
 * Where Windows behaves differently, cases are added or rewritten at run time or compiled in for
 * that platform alone.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Path.h"
#include "testsupport/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Names = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so every test starts with its own freshly
// filled folder.
class ExpandWildcardsTest : public testing::Test {
 protected:
  ExpandWildcardsTest() {
    for (const char* name : {"a.pov", "B.pov", "ab.pov", "é.pov", "c.inc", "scenes/x.inc",
                             "scenes/y.inc", "scenes/y.pov"}) {
      // Three names share this folder; create_directories accepts one that already exists, so
      // repeating the call does no harm.
      if (std::string_view(name).starts_with("scenes")) {
        std::filesystem::create_directories(folder_.Path() / "scenes");
      }
      testsupport::WriteBytes(folder_.File(name), "sphere { 0, 1 }\r\n");
    }
    // A folder whose name fits "*.pov". No expected list holds it, which pins down that only
    // regular files are matched.
    std::filesystem::create_directory(folder_.Path() / "folder.pov");
    std::filesystem::create_directory(folder_.Path() / "plain");
    for (const char* name : {"plain/README", "plain/a.b.pov"}) {
      testsupport::WriteBytes(folder_.File(name), "sphere { 0, 1 }\r\n");
    }
#ifdef _WIN32
    // Files that `dir` leaves out, and so do the wildcards.
    for (const auto& [name, attribute] : {std::pair{"plain/hidden.pov", FILE_ATTRIBUTE_HIDDEN},
                                          std::pair{"plain/system.pov", FILE_ATTRIBUTE_SYSTEM}}) {
      testsupport::WriteBytes(folder_.File(name), "sphere { 0, 1 }\r\n");
      SetFileAttributesW(platform::PathOf(folder_.File(name)).c_str(), attribute);
    }
#endif
  }

  // The expansion of `pattern` inside the scratch folder, each match as its name there.
  Names Expand(std::string_view pattern) const {
    const std::string prefix = folder_.File("");
    Names names;
    for (const std::string& match : platform::ExpandWildcards(folder_.File(pattern))) {
      // rfind with position 0 can match at the start only, so this is a prefix test. A failure is
      // recorded without ending the loop.
      EXPECT_EQ(match.rfind(prefix, 0), 0u) << match;
      names.push_back(match.substr(prefix.size()));
    }
    return names;
  }

  testsupport::TempFolder folder_;
};

TEST_F(ExpandWildcardsTest, MatchesFilesOfTheLastPartSortedByCodePoint) {
  const struct {
    std::string pattern;
    Names matches;
  } cases[] = {
      {"*.pov", {"B.pov", "a.pov", "ab.pov", "é.pov"}},
      {"?.pov", {"B.pov", "a.pov", "é.pov"}},  // "é" is one character of two bytes
      {"*.POV", {"B.pov", "a.pov", "ab.pov", "é.pov"}},
      {"*b*.pov", {"B.pov", "ab.pov"}},
      {"a*", {"a.pov", "ab.pov"}},
      {"*.inc", {"c.inc"}},
      {"*", {"B.pov", "a.pov", "ab.pov", "c.inc", "é.pov"}},
      {"scenes/*.inc", {"scenes/x.inc", "scenes/y.inc"}},
      {"none*.pov", {}},
      {"?", {}},
      {"sc*nes/x.inc", {}},                              // wildcards in the last part only
      {"plain/*.*", {"plain/README", "plain/a.b.pov"}},  // a name without a dot too
      {"plain/README.*", {"plain/README"}},
      {"plain/*.pov", {"plain/a.b.pov"}},  // no hidden or system file (on Windows)
      {"plain/*.b", {}},
  };
  for (const auto& c : cases) {
    std::string pattern = c.pattern;
    Names expected = c.matches;
    // Matches begin with the folder part as typed, so the expected names need the same separators
    // as the pattern.
    if (testsupport::kOnWindows) {
      // Typed the way Windows users type a folder; the matches keep what was typed.
      std::replace(pattern.begin(), pattern.end(), '/', '\\');
      for (std::string& name : expected) std::replace(name.begin(), name.end(), '/', '\\');
    }
    EXPECT_EQ(Expand(pattern), expected) << c.pattern;
  }
}

TEST(HasWildcardsTest, StarAndQuestionMarkInTheLastPartOnly) {
  struct Case {
    std::string argument;
    bool wildcards;
  };
  std::vector<Case> cases = {
      {"*.pov", true},    {"scene?.inc", true}, {"scenes/*.inc", true},
      {"[a].pov", false}, {"scene.pov", false}, {"sc*nes/x.inc", false},
  };
  // The "?" of the prefix lies before the last backslash and so in the folder part. In "C:?.pov"
  // the colon ends the folder part, leaving "?.pov" to be searched.
  if (testsupport::kOnWindows) {
    cases.push_back({"\\\\?\\C:\\scenes\\ball.pov", false});  // a long-path prefix
    cases.push_back({"\\\\?\\C:\\scenes\\*.pov", true});
    cases.push_back({"C:?.pov", true});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(platform::HasWildcards(c.argument), c.wildcards) << c.argument;
  }
}

#ifdef _WIN32
TEST(ProgramArgumentsTest, Utf16ArgumentsArriveAsUtf8) {
  wchar_t program[] = L"velmora-convert.exe";
  wchar_t cafe[] = L"caf\u00E9.pov";
  wchar_t japan[] = L"\u65E5\u672C \U0001F600.pov";
  // A high surrogate followed by "b" has no partner; it is expected as U+FFFD (EF BF BD), with the
  // letters around it kept.
  wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  wchar_t* argv[] = {program, cafe, japan, loneSurrogate, nullptr};
  EXPECT_EQ(platform::Utf8Arguments(4, argv),
            (Names{"velmora-convert.exe", "caf\xC3\xA9.pov",
                   "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.pov",
                   "a\xEF\xBF\xBD"
                   "b"}));
}
#endif

}  // namespace
