/*
 * Checks the parsing of the command line without converting anything. Each table pairs arguments
 * with the fields or the problem they must give, and a loop parses every row and names its
 * arguments when it fails. Refused lines are compared by their exact message, so a change of
 * wording in the parser has to be made here too. The other tables first require an empty problem
 * and then compare the options, among them what --site sets by itself.
 */
#include "shell/ConvertOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "testsupport/TestSupport.h"

namespace {

using shell::ParseConvertOptions;

// Covers both kinds of refusal: those found while reading an argument and those found afterwards
// in the combination. Where two could apply, the expected text also fixes which comes first.
TEST(ConvertOptions, WrongCommandLinesAreRefusedWithTheirReason) {
  // "--output-directory=site" begins with both "--output" and "--output-dir", but neither is
  // followed by "=", so it is unknown rather than a folder "site". "--help --bogus" is refused
  // because help excuses a bad combination, not an unknown option.
  const struct {
    std::vector<std::string> args;
    // Control characters of an argument are expected in their printable form, such as \x0D for a
    // carriage return and \n for a newline.
    std::string problem;
  } cases[] = {
      {{}, "no scene given"},
      {{"--style", "x.css"}, "no scene given"},
      {{"--style"}, "option --style needs a value"},
      {{"a.pov", "--output"}, "option --output needs a value"},
      {{"--output-dir"}, "option --output-dir needs a value"},
      {{"--colour", "a.pov"}, "unknown option --colour"},
      {{"--styles=x.css", "a.pov"}, "unknown option --styles=x.css"},
      {{"--output-directory=site", "a.pov"}, "unknown option --output-directory=site"},
      {{"-x.pov"}, "unknown option -x.pov"},
      {{"--x\ry", "a.pov"}, "unknown option --x\\x0Dy"},
      {{"--help", "--bogus"}, "unknown option --bogus"},
      {{"--output", "page.html", "a.pov", "a.pov"}, "--output takes a single scene"},
      {{"--output", "page.html", "--recursive", "a.pov"}, "--output takes a single scene"},
      {{"--output", "page.html", "--output-dir", "site", "a.pov"},
       "--output and --output-dir exclude each other"},
      {{"--copy-stylesheet", "--style=site.css", "a.pov"},
       "--copy-stylesheet copies velmora.css, which --style=site.css does not link"},
      {{"--copy-stylesheet", "--style=", "a.pov"},
       "--copy-stylesheet copies velmora.css, which --style= does not link"},
      {{"--style=a\nb", "--copy-stylesheet", "a.pov"},
       "--copy-stylesheet copies velmora.css, which --style=a\\nb does not link"},
      {{"--site"}, "option --site needs a value"},
      {{"--site=site"}, "no scene given"},
      {{"--site=site", "--output-dir=pages", "a"},
       "--site writes under its own folder: --output and --output-dir exclude it"},
      {{"--output=p.html", "--site", "site", "a"},
       "--site writes under its own folder: --output and --output-dir exclude it"},
      {{"--site-stylesheet", "--style=x.css", "--output-dir=site", "a"},
       "--site-stylesheet and --style exclude each other"},
      {{"--site-stylesheet", "a"}, "--site-stylesheet needs --output-dir"},
      {{"--site=site", "--copy-stylesheet", "a"},
       "--copy-stylesheet copies velmora.css, which the pages linking velmora-site.css do not "
       "link"},
      {{"--site-stylesheet", "--output-dir=site", "--copy-stylesheet", "a"},
       "--copy-stylesheet copies velmora.css, which the pages linking velmora-site.css do not "
       "link"},
      {{"--link-names", "a"}, "--link-names needs --line-anchors, whose lines the names link to"},
      {{"--index", "a"}, "--index needs --output-dir"},
      {{"--library-path"}, "option --library-path needs a value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseConvertOptions(c.args).problem, c.problem) << testing::PrintToString(c.args);
  }
}

// Pairs of rows give the same option as "--style X" and as "--style=X" and expect the same result,
// the empty value included.
TEST(ConvertOptions, ValueOptionsInEitherSpelling) {
  const struct {
    std::vector<std::string> args;
    std::string style;
    // Unset and empty differ: {} in a row means that the option was not given.
    std::optional<std::string> output, outputDir;
  } cases[] = {
      {{"a.pov"}, "velmora.css", {}, {}},
      {{"--style", "", "--output", "out.html", "a.pov"}, "", "out.html", {}},
      {{"--style=", "--output=out.html", "a.pov"}, "", "out.html", {}},
      {{"--style", "../css/site.css", "a.pov"}, "../css/site.css", {}, {}},
      {{"--style=../css/site.css", "a.pov"}, "../css/site.css", {}, {}},
      // The last one counts, and a value is whatever follows the first "=".
      {{"--style==../css/site.css", "--style=../css/site.css", "a.pov"}, "../css/site.css", {}, {}},
      {{"--style==x.css", "a.pov"}, "=x.css", {}, {}},
      {{"--output-dir", "site", "a.pov"}, "velmora.css", {}, "site"},
      {{"--output-dir=site", "--output-dir", "pages", "a.pov"}, "velmora.css", {}, "pages"},
      // A value may look like an option.
      {{"--output", "--help", "a.pov"}, "velmora.css", "--help", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const shell::ParsedConvertOptions parsed = ParseConvertOptions(c.args);
    // Ends the test at once, since the options mean little when the line was refused.
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.options.style, c.style);
    EXPECT_EQ(parsed.options.output, c.output);
    EXPECT_EQ(parsed.options.outputDir, c.outputDir);
    // Each row has one scene, so a value wrongly left among the scenes, or a scene taken for a
    // value, shows here.
    EXPECT_EQ(parsed.options.scenes, std::vector<std::string>{"a.pov"});
    // Matters for the row where "--help" is the value of --output and must not ask for help as
    // well.
    EXPECT_FALSE(parsed.options.help);
  }
}

// Options may stand between scenes without changing the scenes' order. After the first "--"
// nothing is an option, so "--recursive" becomes a scene and the flag stays false.
TEST(ConvertOptions, ScenesKeepTheirOrderAndDoubleDashEndsTheOptions) {
  // In "a.pov -- --" the first "--" ends the options and is dropped, while the second is kept as a
  // scene. "-" and the empty argument are scenes even without it.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> scenes;
    bool recursive, copyStyleSheet;
  } cases[] = {
      {{"b.pov", "--recursive", "a.pov"}, {"b.pov", "a.pov"}, true, false},
      {{"--", "-odd.pov", "--help", "--recursive"},
       {"-odd.pov", "--help", "--recursive"},
       false,
       false},
      {{"--copy-stylesheet", "-", "", "x"}, {"-", "", "x"}, false, true},
      {{"a.pov", "--", "--"}, {"a.pov", "--"}, false, false},
      {{"--", "/?"}, {"/?"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const shell::ParsedConvertOptions parsed = ParseConvertOptions(c.args);
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.options.scenes, c.scenes);
    EXPECT_EQ(parsed.options.recursive, c.recursive);
    EXPECT_EQ(parsed.options.copyStyleSheet, c.copyStyleSheet);
    // Holds for "--help" and "/?" after "--", the second also where it would otherwise ask for
    // help.
    EXPECT_FALSE(parsed.options.help);
  }
}

// --site stands for the options of a site, each of which can be had alone; a --style of
// one's own keeps the pages' link, and velmora.css copied when that is the link.
TEST(ConvertOptions, SiteStandsForItsOptionsAndEachWorksAlone) {
  // The row with --style=velmora.css, --site and --copy-stylesheet passes because the pages then
  // link the file that is copied; without that --style the same line is refused.
  const struct {
    std::vector<std::string> args;
    // The rows with --site expect its folder here, as ApplySite copies it into outputDir.
    std::optional<std::string> outputDir;
    // siteStyleSheet is the one option of a site that --style turns off; the other flags stay true
    // in that row.
    bool recursive, lineAnchors, pathTitles, siteStyleSheet, copyStyleSheet;
    // Stays "velmora.css" for a plain --site: the site's own stylesheet is chosen by the flag, not
    // by this name.
    std::string style;
  } cases[] = {
      {{"--site=site", "a"}, "site", true, true, true, true, false, "velmora.css"},
      {{"--site", "out dir", "a"}, "out dir", true, true, true, true, false, "velmora.css"},
      {{"--site=site", "--style=mine.css", "a"},
       "site",
       true,
       true,
       true,
       false,
       false,
       "mine.css"},
      {{"--style=velmora.css", "--site=site", "--copy-stylesheet", "a"},
       "site",
       true,
       true,
       true,
       false,
       true,
       "velmora.css"},
      {{"--line-anchors", "a"}, {}, false, true, false, false, false, "velmora.css"},
      {{"--path-titles", "a"}, {}, false, false, true, false, false, "velmora.css"},
      {{"--site-stylesheet", "--output-dir=o", "a"},
       "o",
       false,
       false,
       false,
       true,
       false,
       "velmora.css"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const shell::ParsedConvertOptions parsed = ParseConvertOptions(c.args);
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.options.outputDir, c.outputDir);
    EXPECT_EQ(parsed.options.recursive, c.recursive);
    EXPECT_EQ(parsed.options.lineAnchors, c.lineAnchors);
    EXPECT_EQ(parsed.options.pathTitles, c.pathTitles);
    EXPECT_EQ(parsed.options.siteStyleSheet, c.siteStyleSheet);
    EXPECT_EQ(parsed.options.copyStyleSheet, c.copyStyleSheet);
    EXPECT_EQ(parsed.options.style, c.style);
  }
}

// The links and the index are part of a site, and each an option of its own; the library
// paths are kept in the order given.
TEST(ConvertOptions, SiteLinksAndIndexesAndLibraryPathsInTheirOrder) {
  // An option may come before the one it needs, as --link-names does before --line-anchors,
  // because the combination is checked after the last argument.
  const struct {
    std::vector<std::string> args;
    bool linkIncludes, linkNames, index;
    // Repeated paths are kept: "b", "a", "b" stays three entries, neither sorted nor made unique.
    std::vector<std::string> libraryPaths;
  } cases[] = {
      {{"a.pov"}, false, false, false, {}},
      {{"--site=s", "a"}, true, true, true, {}},
      {{"--link-includes", "a"}, true, false, false, {}},
      {{"--link-names", "--line-anchors", "a"}, false, true, false, {}},
      {{"--index", "--output-dir=s", "a"}, false, false, true, {}},
      {{"--library-path=inc", "--site", "s", "--library-path", "more inc", "a"},
       true,
       true,
       true,
       {"inc", "more inc"}},
      {{"--library-path=b", "--library-path=a", "--library-path=b", "x"},
       false,
       false,
       false,
       {"b", "a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const shell::ParsedConvertOptions parsed = ParseConvertOptions(c.args);
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.options.linkIncludes, c.linkIncludes);
    EXPECT_EQ(parsed.options.linkNames, c.linkNames);
    EXPECT_EQ(parsed.options.index, c.index);
    EXPECT_EQ(parsed.options.libraryPaths, c.libraryPaths);
    // Shows that "more inc", given as an argument of its own, went to --library-path and did not
    // become a second scene.
    EXPECT_EQ(parsed.options.scenes.size(), 1u);
  }
}

// The rows hold combinations that would be refused otherwise, such as --output with two scenes,
// and pass because --version or --help is among them, in whatever position.
TEST(ConvertOptions, HelpAndVersionNeedNeitherASceneNorOptionsThatGoTogether) {
  const struct {
    std::vector<std::string> args;
    bool help, version;
  } cases[] = {
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"--version"}, false, true},
      {{"--version", "--output", "page.html", "a.pov", "b.pov"}, false, true},
      {{"--copy-stylesheet", "--style=site.css", "--help"}, true, false},
      // Windows programs are asked for their help so; elsewhere it is a path.
      {{"/?"}, testsupport::kOnWindows, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const shell::ParsedConvertOptions parsed = ParseConvertOptions(c.args);
    // Outside Windows "/?" passes for another reason: it counts as a scene, so the line is
    // complete without help.
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.options.help, c.help);
    EXPECT_EQ(parsed.options.version, c.version);
  }
}

TEST(ConvertOptions, OnlyWhereTheProgramExpandsWildcardsIsAPatternLeftUnmatched) {
  // Nothing is looked up on the disk: where the program expands wildcards, one that is still there
  // is taken as proof that nothing matched. Elsewhere the answer is false for every name.
  EXPECT_EQ(shell::IsUnmatchedPattern("nothing*.pov"), platform::kProgramExpandsWildcards);
  EXPECT_EQ(shell::IsUnmatchedPattern("scene?.pov"), platform::kProgramExpandsWildcards);
  EXPECT_FALSE(shell::IsUnmatchedPattern("scene.pov"));
  // A wildcard in the folder part does not make a pattern, on any platform.
  EXPECT_FALSE(shell::IsUnmatchedPattern("*/scene.pov"));
}

}  // namespace
