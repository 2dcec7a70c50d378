#include "convert/modVELMORA.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/modConstants.h"
#include "platform/FileSystemObject.h"
#include "platform/TextCodec.h"
#include "testsupport/TestSupport.h"
#include "wordlists/WordLists.h"

namespace {

using testsupport::ShowMarks;
using Lines = std::vector<std::string>;

std::string WithoutMarks(std::string_view highlighted) {
  std::string text(highlighted);
  std::erase_if(text, modConstants::IsSpanMark);
  return text;
}

// True when every stretch between two marks is whole characters: no mark splits one.
bool MarksFallBetweenCharacters(std::string_view highlighted) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= highlighted.size(); ++i) {
    if (i == highlighted.size() || modConstants::IsSpanMark(highlighted[i])) {
      if (!platform::IsValidUtf8(highlighted.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The lines of `scene` kept in `text`, one after another, which holds exactly them: the
// sanitizer build catches a read past the last.
convert::LineBuffer KeptInText(const Lines& scene, std::unique_ptr<char[]>& text) {
  std::size_t size = 0;
  for (const std::string& line : scene) size += line.size();
  text = std::make_unique<char[]>(size);
  convert::LineBuffer kept;
  char* at = text.get();
  for (const std::string& line : scene) {
    kept.AddKeptLine({at, line.size()});
    at = std::copy(line.begin(), line.end(), at);
  }
  return kept;
}

struct BufferCase {
  Lines scene;
  Lines highlighted;
};

// Highlights with the default lists, or those a test loads.
class HighlighterTest : public ::testing::Test {
 protected:
  convert::LineBuffer HighlightedLines(const Lines& scene) const {
    convert::LineBuffer highlighted;
    modVELMORA::HighlightLines(modVELMORA::HighlighterDefinition(*lists_),
                               convert::LineBuffer(scene), {}, highlighted);
    return highlighted;
  }

  // The page lines of `scene` as a conversion writes them, highlighted from `open`, in room
  // of exactly PageTextBound, so that the sanitizer build catches a write past it.
  std::string PageLines(const convert::LineBuffer& scene, modVELMORA::OpenSpans open = {}) const {
    const std::size_t bound = modVELMORA::PageTextBound(scene);
    const auto room = std::make_unique_for_overwrite<char[]>(bound);
    const modVELMORA::WrittenPageLines written = modVELMORA::WritePageLines(
        modVELMORA::HighlighterDefinition(*lists_), scene, open, room.get());
    const auto size = static_cast<std::size_t>(written.end - room.get());
    EXPECT_LE(size, bound);
    return {room.get(), size};
  }

  // Highlights `scene` as one buffer (one call) and shows the result with readable marks.
  Lines Highlight(const Lines& scene) const {
    Lines shown;
    for (std::string_view line : HighlightedLines(scene)) shown.push_back(ShowMarks(line));
    return shown;
  }

  void ExpectHighlighted(const std::vector<BufferCase>& cases) const {
    for (const BufferCase& c : cases) {
      EXPECT_EQ(Highlight(c.scene), c.highlighted) << testing::PrintToString(c.scene);
    }
  }

  const wordlists::WordLists* lists_ = &testsupport::DefaultLists();
};

// Highlights with word lists of the test's own; a list not given has its defaults.
class CustomListsTest : public HighlighterTest {
 protected:
  void Load(std::optional<std::string_view> keywordsFile,
            std::optional<std::string_view> operatorsFile) {
    custom_ = testsupport::LoadLists(keywordsFile, operatorsFile);
    lists_ = &custom_;
  }

  wordlists::WordLists custom_;
};

TEST_F(HighlighterTest, WorkedRows) {
  ExpectHighlighted({
      {{"#declare Ball = sphere { <0, 1, 0>, 0.5 }"},
       {"⟨K⟩#declare⟨/⟩ Ball ⟨O⟩=⟨/⟩⟨K⟩ sphere⟨/⟩ ⟨B⟩{⟨/⟩ ⟨O⟩<⟨/⟩0, 1, 0⟨O⟩>⟨/⟩, 0.5 ⟨B⟩}⟨/⟩"}},
      {{R"(#include "walls.inc")"}, {R"(⟨K⟩#include⟨/⟩ ⟨S⟩"walls.inc"⟨/⟩)"}},
      {{"  pigment { color rgb <1,0,0> }"},
       {" ⟨K⟩ pigment⟨/⟩ ⟨B⟩{⟨/⟩⟨K⟩ color⟨/⟩⟨K⟩ rgb⟨/⟩ ⟨O⟩<⟨/⟩1,0,0⟨O⟩>⟨/⟩ ⟨B⟩}⟨/⟩"}},
      {{R"(x+1 // see "a")"}, {R"(x⟨O⟩+⟨/⟩1⟨C⟩ // see ⟨S⟩"a"⟨/⟩⟨/⟩)"}},
      {{"x*2"}, {"⟨K⟩x⟨/⟩⟨O⟩*⟨/⟩2"}},
      {{"sin(x)"}, {"⟨K⟩sin⟨/⟩(x)"}},
      {{"#if (clock>1) #end"}, {"⟨K⟩#if⟨/⟩ (clock⟨O⟩>⟨/⟩1)⟨K⟩ #end⟨/⟩"}},
      {{"atan2(x,y) + mesh2"}, {"⟨K⟩atan⟨/⟩2(x,y) ⟨O⟩+⟨/⟩⟨K⟩ mesh⟨/⟩2"}},
      {{"x//y"}, {"⟨C⟩x//y⟨/⟩"}},
      {{"/*/ a"}, {"⟨C⟩/*⟨/⟩⟨O⟩/⟨/⟩⟨K⟩ a⟨/⟩"}},
      {{R"("/* no comment */")"}, {R"(⟨S⟩"/* no comment */"⟨/⟩)"}},
      {{"/* first", "second */ sphere"}, {"⟨C⟩/* first", "second *⟨/⟩⟨O⟩/⟨/⟩⟨K⟩ sphere⟨/⟩"}},
      {{R"(a"b"c"d)", "e"}, {R"(⟨K⟩a⟨/⟩⟨S⟩"b"⟨/⟩c⟨S⟩"d)", "e"}},
      {{R"(a // say "hi)", "b = 2", R"(c" x)"},
       {R"(⟨K⟩a⟨/⟩⟨C⟩ // say ⟨S⟩"hi⟨/⟩)", "b = 2", R"(c"⟨/⟩⟨K⟩ x⟨/⟩)"}},
  });
}

TEST_F(HighlighterTest, CommentAndStringEdges) {
  ExpectHighlighted({
      // A "*" ending one line and a "/" starting the next close nothing.
      {{"/* a *", "/ b", "*/"}, {"⟨C⟩/* a *", "/ b", "*⟨/⟩⟨O⟩/⟨/⟩"}},
      // The "/" of a closer opens the next comment at once.
      {{"/* a */* b */"}, {"⟨C⟩/* a *⟨/⟩⟨C⟩/* b *⟨/⟩⟨O⟩/⟨/⟩"}},
      {{"/* a *// b"}, {"⟨C⟩/* a *⟨/⟩⟨C⟩// b⟨/⟩"}},
      // Comments do not nest, and neither kind opens inside the other.
      {{"/* a // b /* c */"}, {"⟨C⟩/* a // b /* c *⟨/⟩⟨O⟩/⟨/⟩"}},
      {{"// a /* b */ c"}, {"⟨C⟩// a /* b */ c⟨/⟩"}},
      // A quote inside a block comment: "*/" still ends the comment, the string runs on.
      {{R"(/* say "hi */ x)", R"(y" z)"}, {R"(⟨C⟩/* say ⟨S⟩"hi *⟨/⟩/ x)", R"(y"⟨/⟩⟨K⟩ z⟨/⟩)"}},
      // No escape character.
      {{R"("a\" b)"}, {R"(⟨S⟩"a\"⟨/⟩ b)"}},
      // Empty lines inside an open string or block comment stay empty and keep it open.
      {{R"("open)", "", R"(close" x)"}, {R"(⟨S⟩"open)", "", R"(close"⟨/⟩⟨K⟩ x⟨/⟩)"}},
      {{"/* a", "", "b */"}, {"⟨C⟩/* a", "", "b *⟨/⟩⟨O⟩/⟨/⟩"}},
      // A line comment ends with its line.
      {{"// a", "x"}, {"⟨C⟩// a⟨/⟩", "⟨K⟩x⟨/⟩"}},
  });
}

TEST_F(HighlighterTest, WordEdges) {
  ExpectHighlighted({
      // A tab is no delimiter and stays in the looked-up word.
      {{"\tsphere { }"}, {"\tsphere ⟨B⟩{⟨/⟩ ⟨B⟩}⟨/⟩"}},
      {{"Sphere SPHERE sphere"}, {"Sphere SPHERE⟨K⟩ sphere⟨/⟩"}},
      // Comma, point, "-", "=", "#" and "_" do not end a word; digits do.
      {{"x,y x.y x_y x-1 sphere3"}, {"x,y x.y x_y x⟨O⟩-⟨/⟩1⟨K⟩ sphere⟨/⟩3"}},
      {{";x {x} <x>"}, {";x ⟨B⟩{⟨/⟩⟨K⟩x⟨/⟩⟨B⟩}⟨/⟩ ⟨O⟩<⟨/⟩⟨K⟩x⟨/⟩⟨O⟩>⟨/⟩"}},
      {{" ", "   "}, {" ", "   "}},
      {{""}, {""}},
  });
}

TEST_F(HighlighterTest, EveryCallStartsOutsideStringsAndComments) {
  Highlight({R"("open)"});
  EXPECT_EQ(Highlight({"x"}), Lines{"⟨K⟩x⟨/⟩"});
  Highlight({"/* open"});
  EXPECT_EQ(Highlight({"x"}), Lines{"⟨K⟩x⟨/⟩"});
}

TEST_F(HighlighterTest, NonAsciiLettersJoinWordsAndOtherDigitsDoNotSplitThem) {
  ExpectHighlighted({
      {{"\xC3\xA9 sphere"}, {"\xC3\xA9⟨K⟩ sphere⟨/⟩"}},
      {{"x\xC3\xA9*2"}, {"x\xC3\xA9⟨O⟩*⟨/⟩2"}},
      // An Arabic-Indic three is not one of the ten digits.
      {{"sphere\xD9\xA3"}, {"sphere\xD9\xA3"}},
      // Not an operator with the default list.
      {{"a\xC3\x97" "b"}, {"a\xC3\x97" "b"}},
  });
}

TEST_F(HighlighterTest, SceneTextSpellingPlaceholdersGetsNoMarks) {
  ExpectHighlighted({
      {{"%VELTAGLT%strong%VELTAGGT%"}, {"%VELTAGLT%strong%VELTAGGT%"}},
      // The "/" is an operator like any other.
      {{"%VELTAGLT%/strong%VELTAGGT%"}, {"%VELTAGLT%⟨O⟩/⟨/⟩strong%VELTAGGT%"}},
  });
}

TEST_F(HighlighterTest, PageShowsOnlyTheHighlightersTags) {
  struct Case {
    std::string scene;
    std::string page;
  };
  const Case cases[] = {
      {"sphere { <0, 1, 0>, 1 } // unit ball",
       R"(<strong class="POVkeyword">sphere</strong> <strong class="POVbrace">{</strong> )"
       R"(<strong class="POVoperator">&lt;</strong>0, 1, 0)"
       R"(<strong class="POVoperator">&gt;</strong>, 1 <strong class="POVbrace">}</strong>)"
       R"(<strong class="POVcomment"> // unit ball</strong>)"},
      {"%VELTAGLT%strong%VELTAGGT%", "%VELTAGLT%strong%VELTAGGT%"},
      {R"(%VELTAGLT%strong class="POVkeyword"%VELTAGGT%)",
       R"(%VELTAGLT%strong class<strong class="POVoperator">=</strong>)"
       R"(<strong class="POVstring">"POVkeyword"</strong>%VELTAGGT%)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageLines(convert::LineBuffer(Lines{c.scene})), c.page + "\r\n") << c.scene;
  }
}

// Fragments that reach every step and state, glued at random into lines and buffers.
TEST_F(HighlighterTest, MarksOnlyInsertAcrossManyGeneratedBuffers) {
  const std::string_view fragments[] = {
      "sphere", " ", "  ", "\t", "x", "#declare", "mesh2", "(", ")", "{", "}", "<", ">", ";",
      "*", "/", "//", "/*", "*/", "\"", "\\\"", "+", "-", "=", "?", "!", ",", ".", "0", "1.5",
      "Ball", "\xC3\xA9", "\xC3\x97", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "%VELTAGLT%", "&"};
  std::mt19937 random(20240607);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int buffer = 0; buffer < 400; ++buffer) {
    Lines scene(1 + pick(8));
    for (std::string& line : scene) {
      for (std::size_t n = pick(24); n > 0; --n) line += fragments[pick(std::size(fragments))];
    }
    const convert::LineBuffer lines = HighlightedLines(scene);
    ASSERT_EQ(lines.size(), scene.size());
    for (std::size_t i = 0; i < scene.size(); ++i) {
      const std::string_view highlighted = lines[i];
      EXPECT_EQ(WithoutMarks(highlighted), scene[i]) << scene[i];
      EXPECT_TRUE(MarksFallBetweenCharacters(highlighted)) << ShowMarks(highlighted);
    }
    // The page a conversion writes is the marks written as tags.
    const std::string page = PageLines(convert::LineBuffer(scene));
    EXPECT_EQ(page, testsupport::PageLinesOf(lines)) << testing::PrintToString(scene);
    // Kept where nothing past them may be read, they make the same page.
    std::unique_ptr<char[]> text;
    EXPECT_EQ(PageLines(KeptInText(scene, text)), page) << testing::PrintToString(scene);
    EXPECT_EQ(testsupport::PageText("<pre>\r\n" + page + "</pre>\r\n"), scene)
        << testing::PrintToString(scene);
  }
}

// A scene highlighted in two pieces, the second from what the first left open, comes out as
// in one, wherever it is cut: inside a string, inside a block comment, or outside both.
TEST_F(HighlighterTest, ASceneHighlightedInPiecesComesOutAsInOne) {
  const Lines scene = {R"("a string)", "runs on",     R"(to " box)", "/* a note", "and more",
                       "*/ sphere",    R"(/* "both)", R"(" */ x)",   "y = 2"};
  const Lines whole = Highlight(scene);
  const modVELMORA::HighlighterDefinition definition(*lists_);
  for (std::size_t cut = 0; cut <= scene.size(); ++cut) {
    convert::LineBuffer highlighted;
    const modVELMORA::OpenSpans open = modVELMORA::HighlightLines(
        definition, convert::LineBuffer(Lines(scene.begin(), scene.begin() + cut)), {},
        highlighted);
    modVELMORA::HighlightLines(definition,
                               convert::LineBuffer(Lines(scene.begin() + cut, scene.end())), open,
                               highlighted);
    Lines shown;
    for (std::string_view line : highlighted) shown.push_back(ShowMarks(line));
    EXPECT_EQ(shown, whole) << "cut before line " << cut;
  }
  // The cuts matter: from nothing open, the lines after them would come out otherwise.
  EXPECT_NE(Highlight({scene[2]}), Lines{whole[2]});
  EXPECT_NE(Highlight({scene[4], scene[5]}), (Lines{whole[4], whole[5]}));
}

// A line cut wherever the definition allows, the part after the cut highlighted from what
// the part in front left open, comes out as in one piece, from any state the line starts in;
// where only a part told its next byte may be cut, when it is told.
TEST_F(CustomListsTest, ALineCutWhereverItMayBeComesOutAsInOnePiece) {
  const Lines lines = {
      "#declare A_1=<1.5,-2e3>+x*y/z!=q?r:s; sphere{0,1}",
      "a//b ///c ////d /*e*/ f*/g /*/h*/ **//",
      "\"caf\xC3\xA9 \xE2\x86\x92\" x\"y\"z +++ === --- a+b=c",
      "//x/*   y{z}\t(w) * ",
      "box/**/sphere//*/cone",
      "a \xC3\x97 b\xC3\x97" "c",
      "x/y/z a/+/b /\"s/\" /{/}/",
      "*/*/*/ /*/*/ //*/ a{b{{c}}d\"e\"\"f",
      "a\xC3\x97\xC3\x97" "b\xC3\x97{c\xC3\xA9\xC3\x97/*",
  };
  const Lines preambles = {"", "\"", "/*"};
  for (const char* operators : {"", "a\r\n\xC3\x97\r\n+\r\n"}) {
    Load(std::nullopt, operators[0] ? std::optional<std::string_view>(operators) : std::nullopt);
    const modVELMORA::HighlighterDefinition definition(*lists_);
    for (const std::string& preamble : preambles) {
      const convert::LineBuffer before(Lines{preamble});
      convert::LineBuffer ignored;
      const modVELMORA::OpenSpans open = modVELMORA::HighlightLines(definition, before, {}, ignored);
      for (const std::string& line : lines) {
        convert::LineBuffer whole;
        modVELMORA::HighlightLines(definition, convert::LineBuffer(Lines{line}), open, whole);
        for (std::size_t pos = 1; pos < line.size(); ++pos) {
          const bool seeingNext = !definition.MayCutBefore(line, pos);
          if (seeingNext && !definition.MayCutSeeingNextByte(line, pos)) continue;
          convert::LineBuffer front(Lines{line.substr(0, pos)});
          front.SetLastLineGoesOn(true);
          if (seeingNext) front.SetNextByte(line[pos]);
          convert::LineBuffer pieces;
          const modVELMORA::OpenSpans left =
              modVELMORA::HighlightLines(definition, front, open, pieces);
          modVELMORA::HighlightLines(definition, convert::LineBuffer(Lines{line.substr(pos)}),
                                     left, pieces);
          ASSERT_EQ(pieces.size(), 2u);
          EXPECT_EQ(ShowMarks(std::string(pieces[0]) + std::string(pieces[1])),
                    ShowMarks(whole[0]))
              << testing::PrintToString(line) << " cut before byte " << pos << " after "
              << testing::PrintToString(preamble) << " with operators "
              << testing::PrintToString(operators);
          // As page text, the part in front ends without a line end.
          EXPECT_EQ(PageLines(front, open) +
                        PageLines(convert::LineBuffer(Lines{line.substr(pos)}), left),
                    PageLines(convert::LineBuffer(Lines{line}), open))
              << testing::PrintToString(line) << " cut before byte " << pos;
        }
      }
    }
  }
}

// Whether a line may be cut before byte `pos` of `text`, as a rule of the definition says.
struct CutCase {
  std::string_view text;
  std::size_t pos;
  bool mayCut;
};

template <typename Rule>
void ExpectCuts(Rule mayCut, std::span<const CutCase> cases) {
  for (const CutCase& c : cases) {
    EXPECT_EQ(mayCut(c.text, c.pos), c.mayCut)
        << testing::PrintToString(c.text) << " before byte " << c.pos;
  }
}

TEST_F(CustomListsTest, CutsFallBeforeDelimitersAfterPlainOperatorsAndInsideRunsOfSlashes) {
  const modVELMORA::HighlighterDefinition definition(*lists_);
  const CutCase cases[] = {
      {"ab c", 2, true},    {"ab(c", 2, true},  {"a1", 1, true},    {"/*", 1, false},
      {"a+b", 2, true},     {"a+b", 1, false},  {"*/", 1, false},   {"**", 1, true},
      {"ab", 1, false},     {"a//", 2, false},  {"a///", 3, true},  {"///", 2, true},
      {"+/*", 1, true},     {"a.b", 2, false},  {"//", 1, false},   {"a/b", 2, true},
      {"a/*", 2, false},  {"\xC3\x97x", 2, false},
  };
  ExpectCuts(
      [&](std::string_view text, std::size_t pos) { return definition.MayCutBefore(text, pos); },
      cases);
}

// Told the next byte, a part may also end after any byte that leaves no word pending.
TEST_F(CustomListsTest, SeeingTheNextByteCutsFallAfterOperatorsBracesAndQuotesToo) {
  const modVELMORA::HighlighterDefinition definition(*lists_);
  const CutCase cases[] = {
      {"ab c", 2, true}, {"/*", 1, true},  {"*/", 1, true},  {"//", 1, true},  {"a/*", 2, true},
      {"{a", 1, true},   {"}}", 1, true},  {"\"a", 1, true}, {"ab", 1, false}, {"a_", 1, false},
      {"a.b", 2, false}, {"\xC3\xA9x", 2, false}, {"\xC3\xA9x", 1, false},
  };
  ExpectCuts(
      [&](std::string_view text, std::size_t pos) {
        return definition.MayCutSeeingNextByte(text, pos);
      },
      cases);
}

// A pending word takes in what is neither a delimiter, an operator, a line end, a quote, a
// slash nor a brace; a character beyond ASCII only when it is no operator.
TEST_F(CustomListsTest, AWordRunEndsWhereAPendingWordWouldEnd) {
  Load(std::nullopt, "\xC3\x97\r\n+\r\n");
  const modVELMORA::HighlighterDefinition definition(*lists_);
  struct Case {
    std::string_view text;
    std::size_t from;
    std::size_t end;
  };
  const Case cases[] = {
      {"abc def", 0, 3},  {"ab1", 0, 2},  {"ab+c", 0, 2},        {"ab/c", 0, 2},
      {"ab{", 0, 2},      {"ab\"", 0, 2}, {"ab\r\n", 0, 2},      {"ab*", 0, 2},
      {"a\xC3\xA9" "b(", 0, 4},         {"a\xC3\x97" "b", 0, 1}, {"(ab", 0, 0},
      {"(ab", 1, 3},      {"ab", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(definition.WordRunEnd(c.text, c.from), c.end)
        << testing::PrintToString(c.text) << " from byte " << c.from;
  }
}

TEST_F(HighlighterTest, LargeBuffersAreHighlightedCompletely) {
  Lines mesh(300000, "<1,2,3>,");
  mesh.front() = "/* mesh";
  mesh.back() = "*/ sphere";
  const Lines highlighted = Highlight(mesh);
  ASSERT_EQ(highlighted.size(), mesh.size());
  EXPECT_EQ(highlighted.front(), "⟨C⟩/* mesh");
  EXPECT_EQ(highlighted[150000], "<1,2,3>,");  // still inside the comment
  EXPECT_EQ(highlighted.back(), "*⟨/⟩⟨O⟩/⟨/⟩⟨K⟩ sphere⟨/⟩");

  // 600,000 characters of braces, then a string of 400,002.
  const std::string braces = Repeat("{} ", 200000);
  const std::string letters = Repeat("\xC3\xA9", 400000);
  EXPECT_EQ(Highlight({braces + "\"" + letters + "\""}),
            Lines{Repeat("⟨B⟩{⟨/⟩⟨B⟩}⟨/⟩ ", 200000) + "⟨S⟩\"" + letters + "\"⟨/⟩"});
}

TEST(IsDelimiterTest, DigitsSomePunctuationAndTheLineEnd) {
  for (std::string_view text : {"0", "5", "9", " ", "(", ")", "{", "}", "<", ">", "\"", ";", "*",
                                "\r\n"}) {
    EXPECT_TRUE(modVELMORA::IsDelimiter(text)) << testing::PrintToString(text);
  }
  for (std::string_view text : {"\t", ",", ".", "/", "+", "-", "=", "#", "_", "a", "Z", "", "\r",
                                "\n", "12", "\xD9\xA3", "\xC2\xB2", "\xC3\x97"}) {
    EXPECT_FALSE(modVELMORA::IsDelimiter(text)) << testing::PrintToString(text);
  }
}

TEST_F(CustomListsTest, EmptyOperatorEntryPutsAnEmptySpanAfterClosersThatLeaveNoSpan) {
  Load(std::nullopt, "+\r\n\r\n/\r\n");
  ExpectHighlighted({
      {{R"("s" x)"}, {R"(⟨S⟩"s"⟨/⟩⟨O⟩⟨/⟩⟨K⟩ x⟨/⟩)"}},
      {{"/* c */ y"}, {"⟨C⟩/* c *⟨/⟩⟨O⟩⟨/⟩⟨O⟩/⟨/⟩⟨K⟩ y⟨/⟩"}},
      // Closers that leave a string or comment still open get none.
      {{R"(// "q" z)"}, {R"(⟨C⟩// ⟨S⟩"q"⟨/⟩ z⟨/⟩)"}},
      {{R"(/* "q */ r")"}, {R"(⟨C⟩/* ⟨S⟩"q *⟨/⟩/ r"⟨/⟩⟨O⟩⟨/⟩)"}},
      {{"a+b"}, {"a⟨O⟩+⟨/⟩b"}},
  });
}

// "&", and "<" and ">" where they are no operators, are part of words, and the page still
// shows each as its entity, in a word, a keyword, or between spans and past a block.
TEST_F(CustomListsTest, WordBytesWithEntitiesAreEscapedWhereverTheyLie) {
  Load("a&b\r\nsphere\r\n", "+\r\n");
  const std::string block = std::string(60, 'w') + "&<>";
  const struct {
    std::string scene;
    std::string page;
  } cases[] = {
      {"q<r + a&b s>t&", R"(q&lt;r <strong class="POVoperator">+</strong>)"
                         R"(<strong class="POVkeyword"> a&amp;b</strong> s&gt;t&amp;)"},
      {"&+&sphere&+sphere", R"(&amp;<strong class="POVoperator">+</strong>&amp;sphere&amp;)"
                            R"(<strong class="POVoperator">+</strong>)"
                            R"(<strong class="POVkeyword">sphere</strong>)"},
      {block + "+" + block, "wwww" + std::string(56, 'w') + "&amp;&lt;&gt;" +
                                R"(<strong class="POVoperator">+</strong>)" +
                                std::string(60, 'w') + "&amp;&lt;&gt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageLines(convert::LineBuffer(Lines{c.scene})), c.page + "\r\n") << c.scene;
  }
}

// The lines that make the most page text per byte: each byte a span of its own, escaped, or
// closing a span and then opening and closing an empty operator span.
TEST_F(CustomListsTest, PageTextFitsItsRoomWhereEveryByteMakesSpans) {
  Load("&\r\nx\r\n", "\r\n&\r\n<\r\n+\r\n");
  const Lines lines = {
      "&&&&&&&&",
      "<<<<<<<<",
      "{}{}{}{}",
      "x x x&x",
      R"("" "" "")",
      "/**//**//**/",
      R"(/* "*/"*/ "" x)",
      "// \xF0\x9F\x98\x80&<>",
      "\xF0\x9F\x98\x80+\xE2\x86\x92+",
      "",
      "\"",
  };
  for (const std::string& line : lines) {
    const std::string page = PageLines(convert::LineBuffer(Lines{line}));
    EXPECT_EQ(testsupport::PageText("<pre>\r\n" + page + "</pre>\r\n"), Lines{line})
        << testing::PrintToString(line);
  }
  EXPECT_EQ(PageLines(convert::LineBuffer(lines)),
            testsupport::PageLinesOf(HighlightedLines(lines)));
}

TEST_F(CustomListsTest, OperatorBeyondAsciiIsOneCharacter) {
  Load(std::nullopt, "\xC3\x97\r\n+\r\n\xC3\x97\xC3\x97\r\n");
  ExpectHighlighted({
      {{"a\xC3\x97" "b"}, {"a⟨O⟩\xC3\x97⟨/⟩b"}},
      // Each of two in a row is a span; the two-character entry never matches.
      {{"a\xC3\x97\xC3\x97" "b"}, {"a⟨O⟩\xC3\x97⟨/⟩⟨O⟩\xC3\x97⟨/⟩b"}},
      // Other characters sharing its first byte are not it.
      {{"\xC3\xA9+1"}, {"\xC3\xA9⟨O⟩+⟨/⟩1"}},
  });
}

TEST_F(CustomListsTest, KeywordsBeyondAsciiAreWholeWords) {
  Load("gr\xC3\xB6\xC3\x9F" "e\r\n\xC3\xA9\r\n", std::nullopt);
  ExpectHighlighted({
      {{"gr\xC3\xB6\xC3\x9F" "e = gr\xC3\xB6\xC3\x9F" "er"},
       {"⟨K⟩gr\xC3\xB6\xC3\x9F" "e⟨/⟩ ⟨O⟩=⟨/⟩ gr\xC3\xB6\xC3\x9F" "er"}},
      {{"\xC3\xA9 \xC3\xB6 \xC3\xA9"}, {"⟨K⟩\xC3\xA9⟨/⟩ \xC3\xB6⟨K⟩ \xC3\xA9⟨/⟩"}},
  });
}

// Entries that start the way numbers and punctuation do, which no default keyword does.
TEST_F(CustomListsTest, KeywordsMayStartWithAnyCharacter) {
  Load("8\r\n0.\r\n(x\r\n;\r\n a\r\n\xC3\xA9" "a\r\n", "+\r\n");
  ExpectHighlighted({
      {{"x = 0.8"}, {"x = ⟨K⟩0.⟨/⟩⟨K⟩8⟨/⟩"}},
      // Inside a run of digits, after an operator and after a space.
      {{"x+1289 88"}, {"x⟨O⟩+⟨/⟩12⟨K⟩8⟨/⟩9 ⟨K⟩8⟨/⟩⟨K⟩8⟨/⟩"}},
      {{"sin(x) a; b"}, {"sin⟨K⟩(x⟨/⟩) a⟨K⟩;⟨/⟩ b"}},
      // The lookup drops the spaces, so an entry that starts with one never matches.
      {{" a  a"}, {" a  a"}},
      // A word begun by a character beyond ASCII or by a "/" that is no operator here.
      {{"\xC3\xA9" "a \xC3\xA9" "a)+/x"}, {"⟨K⟩\xC3\xA9" "a⟨/⟩⟨K⟩ \xC3\xA9" "a⟨/⟩)⟨O⟩+⟨/⟩/x"}},
  });
  Load("/x\r\n", "+\r\n");
  EXPECT_EQ(Highlight({"/x +/x"}), Lines{"⟨K⟩/x⟨/⟩ ⟨O⟩+⟨/⟩⟨K⟩/x⟨/⟩"});
}

// The quote, braces and a "/" that opens a comment keep their own steps.
TEST_F(CustomListsTest, OperatorEntriesCannotOverrideEarlierSteps) {
  Load(std::nullopt, "\"\r\n{\r\n}\r\n/\r\n*\r\n");
  ExpectHighlighted({
      {{R"("s" {x} a/b // c)"}, {R"(⟨S⟩"s"⟨/⟩ ⟨B⟩{⟨/⟩⟨K⟩x⟨/⟩⟨B⟩}⟨/⟩ a⟨O⟩/⟨/⟩b⟨C⟩ // c⟨/⟩)"}},
      {{"/* a */ b*c"}, {"⟨C⟩/* a *⟨/⟩⟨O⟩/⟨/⟩ b⟨O⟩*⟨/⟩c"}},
  });
}

// Each definition answers for the lists it was built from, whichever was built last.
TEST(HighlighterDefinitionTest, EachAsksTheListsItWasBuiltFrom) {
  const wordlists::WordLists xPlus = testsupport::LoadLists("x\r\n", "+\r\n");
  const wordlists::WordLists yMinus = testsupport::LoadLists("y\r\n", "-\r\n");
  const modVELMORA::HighlighterDefinition first(xPlus);
  const modVELMORA::HighlighterDefinition second(yMinus);
  auto highlight = [](const modVELMORA::HighlighterDefinition& definition) {
    convert::LineBuffer highlighted;
    modVELMORA::HighlightLines(definition, convert::LineBuffer(Lines{"x y - 1 + 2"}), {},
                               highlighted);
    return ShowMarks(highlighted[0]);
  };
  EXPECT_EQ(highlight(first), "⟨K⟩x⟨/⟩ y - 1 ⟨O⟩+⟨/⟩ 2");
  EXPECT_EQ(highlight(second), "x⟨K⟩ y⟨/⟩ ⟨O⟩-⟨/⟩ 1 + 2");
  EXPECT_EQ(highlight(first), "⟨K⟩x⟨/⟩ y - 1 ⟨O⟩+⟨/⟩ 2");
}

}  // namespace
