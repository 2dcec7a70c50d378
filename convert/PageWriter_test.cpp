#include "convert/PageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/modConstants.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace std::literals;

// The page for the highlighted `lines`.
std::string Page(const std::vector<std::string>& lines, const std::string& href) {
  std::string page;
  convert::AppendPageHead(page, href);
  page += testsupport::PageLinesOf(convert::LineBuffer(lines));
  convert::AppendPageTail(page);
  return page;
}

TEST(PageWriterTest, PageHasPrologueLinkPreAndEpilogueInCrLf) {
  EXPECT_EQ(Page({"sphere", "", "a<b>&c"}, "velmora.css"),
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
            "<html>\r\n"
            "<head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
            "<link rel=\"stylesheet\" href=\"velmora.css\" type=\"text/css\">\r\n"
            "<title>Title</title>\r\n"
            "</head>\r\n"
            "<body>\r\n"
            "<pre>\r\n"
            "sphere\r\n"
            "\r\n"
            "a&lt;b&gt;&amp;c\r\n"
            "</pre>\r\n"
            "</body>\r\n"
            "</html>\r\n");
}

TEST(PageWriterTest, LinkLineCarriesTheReferenceAsTypedAndNothingMore) {
  struct Case {
    std::string href;
    std::string sixthLine;
  };
  const Case cases[] = {
      {"", "<title>Title</title>"},
      {" ", R"(<link rel="stylesheet" href="%20" type="text/css">)"},
      {"  my style.css  ",
       R"(<link rel="stylesheet" href="%20%20my style.css%20%20" type="text/css">)"},
      {" \t ", R"(<link rel="stylesheet" href="%20%09%20" type="text/css">)"},
      {"\0\x01"
       "a\tb\x1F\x7F.css"s,
       R"(<link rel="stylesheet" href="%00%01a%09b%1F%7F.css" type="text/css">)"},
      {"caf\xE9\xFF.css", R"(<link rel="stylesheet" href="caf%E9%FF.css" type="text/css">)"},
      {"\xE2\x82x\xC3", R"(<link rel="stylesheet" href="%E2%82x%C3" type="text/css">)"},
      {"\xEF\xBF\xBD\xC3\xA9\x80",
       "<link rel=\"stylesheet\" href=\"&#65533;\xE9%80\" type=\"text/css\">"},
      {R"(a"b&c<d>e)",
       R"(<link rel="stylesheet" href="a&quot;b&amp;c&lt;d&gt;e" type="text/css">)"},
      {R"("><script>alert(1)</script><x y=")",
       R"(<link rel="stylesheet" href="&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;x y=&quot;" type="text/css">)"},
      {"a\r\nb\nc\rd",
       R"(<link rel="stylesheet" href="a&#13;&#10;b&#10;c&#13;d" type="text/css">)"},
      {"&amp;", R"(<link rel="stylesheet" href="&amp;amp;" type="text/css">)"},
      {"../styles/caf\xC3\xA9.css?v=1&x=2",
       "<link rel=\"stylesheet\" href=\"../styles/caf\xE9.css?v=1&amp;x=2\" type=\"text/css\">"},
  };
  for (const Case& c : cases) {
    const std::string page = Page({"x"}, c.href);
    EXPECT_EQ(testsupport::PageLines(page).at(5), c.sixthLine) << c.href;
    // The reference adds no line to the page.
    EXPECT_EQ(testsupport::PageLines(page).size(), c.href.empty() ? 13u : 14u) << c.href;
  }
}

TEST(PageWriterTest, PageLineEscapesSceneTextAndTurnsMarksIntoTags) {
  using namespace modConstants;
  struct Case {
    std::string line;
    std::string page;
  };
  const Case cases[] = {
      {"plain text, 1.5", "plain text, 1.5"},
      {"<0, 1> & \"q\"", "&lt;0, 1&gt; &amp; \"q\""},
      {"&lt;", "&amp;lt;"},
      {"%VELTAGLT%strong%VELTAGGT%", "%VELTAGLT%strong%VELTAGGT%"},
      {std::string(1, kKeywordOpener) + "sphere" + kCloser,
       R"(<strong class="POVkeyword">sphere</strong>)"},
      {std::string(1, kOperatorOpener) + "<" + kCloser,
       R"(<strong class="POVoperator">&lt;</strong>)"},
      {std::string{kCommentOpener, kStringOpener, kBraceOpener, kCloser},
       R"(<strong class="POVcomment"><strong class="POVstring"><strong class="POVbrace"></strong>)"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xC2\x81", "caf\xE9 \x80 \x81"},
      {"\xE2\x86\x92 \xF0\x9F\x98\x80 \xC5\x81", "&#8594; &#128512; &#321;"},
      // Text taken eight bytes at a time: what needs escaping first, last, or across the end
      // of such a stretch.
      {"<bcdefgh&jklmnop>", "&lt;bcdefgh&amp;jklmnop&gt;"},
      {"abcdefg\xC3\xA9ijklmno\xE2\x86\x92qrstuvwxyz", "abcdefg\xE9ijklmno&#8594;qrstuvwxyz"},
      {"\"a long string, plain\"", "\"a long string, plain\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::PageLineOf(c.line), c.page) << testsupport::ShowMarks(c.line);
  }
}

TEST(PageWriterTest, TitleIsTheTextGivenEscapedAndEncodedOnItsLine) {
  struct Case {
    std::string title;
    std::string line;
  };
  const Case cases[] = {
      {"scenes/sub/a.pov", "<title>scenes/sub/a.pov</title>"},
      {"", "<title></title>"},
      {R"(odd <&"> dir/x.pov)", "<title>odd &lt;&amp;&quot;&gt; dir/x.pov</title>"},
      {"</title><script>x</script>", "<title>&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title>"},
      {"caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.pov", "<title>caf\xE9/&#26085;&#26412;.pov</title>"},
      {"a\nb\r.pov", "<title>a&#10;b&#13;.pov</title>"},
      {"bad \xFF\xC3.pov", "<title>bad &#65533;&#65533;.pov</title>"},
  };
  for (const Case& c : cases) {
    std::string head;
    convert::AppendPageHead(head, "velmora-site.css", c.title);
    const std::vector<std::string> lines = testsupport::PageLines(head);
    ASSERT_EQ(lines.size(), 10u) << c.title;
    EXPECT_EQ(lines[6], c.line) << c.title;
  }
}

// However the page text comes in pieces, each line begins with its own anchor, and the text
// is otherwise as it came.
TEST(LineAnchorsTest, EachLineBeginsWithItsAnchorWhereverThePiecesEnd) {
  auto anchor = [](int line) {
    const std::string n = std::to_string(line);
    return R"(<a class="line" id="L)" + n + R"(" href="#L)" + n + R"("></a>)";
  };
  struct Case {
    std::vector<std::string> pieces;
    std::string page;
  };
  const Case cases[] = {
      {{}, ""},
      {{"", ""}, ""},
      {{"a\r\n"}, anchor(1) + "a\r\n"},
      {{"a\r\nb\r\n"}, anchor(1) + "a\r\n" + anchor(2) + "b\r\n"},
      {{"\r\n\r\n\r\n"}, anchor(1) + "\r\n" + anchor(2) + "\r\n" + anchor(3) + "\r\n"},
      // A line that goes on in the next piece, and a piece that ends between CR and LF.
      {{"ab", "cd\r\n", "e\r", "\nf\r\n"},
       anchor(1) + "abcd\r\n" + anchor(2) + "e\r\n" + anchor(3) + "f\r\n"},
      {{"<strong class=\"POVcomment\">/* x\r\n", "y */</strong>\r\n"},
       anchor(1) + "<strong class=\"POVcomment\">/* x\r\n" + anchor(2) + "y */</strong>\r\n"},
  };
  for (const Case& c : cases) {
    convert::LineAnchors anchors;
    std::string page;
    for (const std::string& piece : c.pieces) anchors.Append(page, piece);
    EXPECT_EQ(page, c.page) << ::testing::PrintToString(c.pieces);
  }
  convert::LineAnchors anchors;
  std::string page;
  for (int i = 0; i < 12345; ++i) anchors.Append(page, "\r\n");
  EXPECT_TRUE(page.ends_with(anchor(12345) + "\r\n"));
}

// Page text written alone, as Text writes it.
std::string TextAlone(std::string_view text) {
  std::string out(text.size() * convert::PageTextWriter::kMostPerTextByte, '\0');
  convert::PageTextWriter writer(out.data());
  writer.Text(text);
  out.resize(static_cast<std::size_t>(writer.End() - out.data()));
  return out;
}

// Every stretch of each line, read ahead into the rest of the line and past it, and written
// into room of just the most it can make and the bytes written ahead, comes out as it does
// alone: what lies past the stretch is neither escaped nor kept, and nothing is written past
// the room.
TEST(PageWriterTest, TextReadAheadIntoItsLineComesOutAsAlone) {
  const std::string lines[] = {
      "translate <9.798998, -26.071945, 10.036171> rotate y*249 }",
      "<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<&&&&&&&&&&&&&&&&&>>>>>>>>>>>>>>>>",
      "abcdefghijklmn\xC3\xA9pqrstuvwxyzabcde\xE2\x86\x92ghijklmnopq\xF0\x9F\x98\x80z",
      "a <b> c & d \xC2\x81 \"e\" f\xC5\x81g",
      // The bytes beside "&", "<" and ">", which must go out as they are.
      "%&'()*+,-./0123456789:;<=>?@<=>?;:=>?<%'=?",
  };
  constexpr char kUntouched = '#';
  constexpr std::size_t kFence = 64;
  for (const std::string& line : lines) {
    const std::string readable = line + std::string(convert::PageTextWriter::kMostReadAhead, '<');
    // A stretch begins and ends where a character does, as the highlighter's do.
    auto isCharacterStart = [&](std::size_t pos) {
      return pos == line.size() || (static_cast<unsigned char>(line[pos]) & 0xC0) != 0x80;
    };
    for (std::size_t begin = 0; begin <= line.size(); ++begin) {
      for (std::size_t end = begin; end <= line.size(); ++end) {
        if (!isCharacterStart(begin) || !isCharacterStart(end)) continue;
        const std::string_view text = std::string_view(readable).substr(begin, end - begin);
        const std::size_t room = text.size() * convert::PageTextWriter::kMostPerTextByte +
                                 convert::PageTextWriter::kMostWrittenAhead;
        std::string out(room + kFence, kUntouched);
        convert::PageTextWriter writer(out.data());
        writer.TextReadingAhead(text);
        const auto size = static_cast<std::size_t>(writer.End() - out.data());
        ASSERT_EQ(out.substr(0, size), TextAlone(text))
            << line << " [" << begin << ", " << end << ")";
        ASSERT_EQ(out.substr(room), std::string(kFence, kUntouched))
            << line << " [" << begin << ", " << end << ")";
      }
    }
  }
}

// An operator's or a brace's span comes out the same from the table of whole spans as tag by
// tag, for every ASCII byte, and writes nothing past its bytes written ahead.
TEST(PageWriterTest, OperatorOrBraceSpanIsTheSpanOfItsByte) {
  constexpr char kUntouched = '#';
  for (int byte = 1; byte < 0x80; ++byte) {
    const char text = static_cast<char>(byte);
    const bool brace = text == '{' || text == '}';
    std::string expected(64, '\0');
    convert::PageTextWriter tagByTag(expected.data());
    tagByTag.Span(brace ? modConstants::kBraceOpener : modConstants::kOperatorOpener,
                  std::string_view(&text, 1));
    expected.resize(static_cast<std::size_t>(tagByTag.End() - expected.data()));
    const std::size_t room = expected.size() + convert::PageTextWriter::kMostWrittenAhead;
    std::string out(2 * room, kUntouched);
    convert::PageTextWriter writer(out.data());
    writer.OperatorOrBraceSpan(std::string_view(&text, 1));
    ASSERT_EQ(out.substr(0, static_cast<std::size_t>(writer.End() - out.data())), expected)
        << "byte " << byte;
    ASSERT_EQ(out.substr(room), std::string(room, kUntouched)) << "byte " << byte;
  }
}

TEST(PageWriterTest, EmptyBufferGivesAnEmptyPre) {
  EXPECT_EQ(testsupport::PageLines(Page({}, "")).size(), 12u);
  std::vector<std::string> page = testsupport::PageLines(Page({}, "velmora.css"));
  ASSERT_EQ(page.size(), 13u);
  EXPECT_EQ(page[9], "<pre>");
  EXPECT_EQ(page[10], "</pre>");
}

}  // namespace
