// The line highlighter: rewrites lines, in one pass with one character of lookahead,
// wrapping keywords, comments, strings, braces and operators in spans: straight into page
// text for a conversion, or as the span marks of modConstants.h, the form its tests read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/ByteClasses.h"
#include "convert/LineBuffer.h"
#include "convert/PageLayout.h"
#include "wordlists/WordLists.h"

namespace modVELMORA {

// What is open at the end of a line and runs on into the next: a string, a block comment;
// and at the end of a part of a line that goes on in the next batch, a line comment too.
struct OpenSpans {
  bool blnInString = false;
  bool blnInBlockComment = false;
  bool blnInLineComment = false;
  bool operator==(const OpenSpans&) const = default;
};

// What the highlighter asks of the word lists, made ready once for a conversion run: the
// lists, and what the operator list answers for the ASCII characters and the empty text,
// asked once since nearly every character is asked about. It is also the one place that tells
// which characters may skip the quote, comment and brace steps. Only read once built, so the
// threads of a run share one without a lock; the lists must outlive it, unchanged.
class HighlighterDefinition {
 public:
  // How the steps can treat a character outside strings and comments, by its first byte.
  enum class Kind : unsigned char {
    // A quote, "/", a brace, or a byte beyond ASCII: any step may act on it.
    Other,
    // It can only join the pending word: no quote, comment or brace step acts on it.
    WordOnly,
    // An operator that no quote, comment or brace step acts on.
    PlainOperator,
  };

  explicit HighlighterDefinition(const wordlists::WordLists& lists);

  // True when the operator list holds `strChar`: one character, or the empty text.
  bool IsOperator(std::string_view strChar) const {
    if (strChar.size() == 1 && ByteOf(strChar[0]) < kAscii) return isOperator_[ByteOf(strChar[0])];
    if (strChar.empty()) return emptyTextIsOperator_;
    return lists_.IsOperator(strChar);
  }

  // True when a line may be cut just before byte `pos` of `text` (0 < pos < its size), so
  // that the highlighter does the part in front as it does the whole line and goes on from
  // what that part leaves open: before a byte that ends the word in front of it, other than
  // a "*" after a "/"; after an operator, other than a "*" before a "/" or a "/" before a "/"
  // or "*"; or inside a run of slashes once two lie in front, as the first two open a line
  // comment wherever one can open.
  bool MayCutBefore(std::string_view text, std::size_t pos) const;
  // As MayCutBefore, for a part that the highlighter is told the next byte of
  // (LineBuffer::NextByte): also after any byte that leaves no word pending, an operator, a
  // brace or a quote, as the one byte ahead it looks at decides what "/" and "*" do.
  bool MayCutSeeingNextByte(std::string_view text, std::size_t pos) const;
  // Where the run of characters from byte `from` of `text` on that a pending word takes in
  // without ending ends: the first character that is a delimiter, an operator, a line end,
  // or any of quote, "/" and brace.
  std::size_t WordRunEnd(std::string_view text, std::size_t from) const;
  // The size of the longest keyword: a longer word is none.
  std::size_t LongestKeyword() const { return lists_.LongestKeyword(); }

  bool IsKeyword(std::string_view word) const { return lists_.IsKeyword(word); }
  bool IsKeywordStartingAsOne(std::string_view word) const {
    return lists_.IsKeywordStartingAsOne(word);
  }
  Kind KindOf(char byte) const { return kinds_[ByteOf(byte)]; }

  // What the word loop needs to know of a byte, in one lookup: WordLoopFlags()[byte] holds
  // these flags, and Classifier() sorts the ASCII bytes of a block by them, a mask a flag.
  enum WordLoopFlag : unsigned char {
    kWordOnly = 1,       // Kind::WordOnly, and its page text itself: not "&", "<" or ">"
    kPlainOperator = 2,  // Kind::PlainOperator
    kEndsWord = 4,       // it ends the word in front of it; so does the line end
    kStartsKeyword = 8,  // some keyword starts with it
    kBrace = 16,         // "{" or "}", a span of its own outside strings and comments
    kSpace = 32,         // " ", which a word may start with but is looked up without
  };
  enum WordLoopClass : unsigned char {
    kWordOnlyClass,
    kPlainOperatorClass,
    kEndsWordClass,
    kStartsKeywordClass,
    kBraceClass,
    kSpaceClass,
  };
  const std::array<unsigned char, 256>& WordLoopFlags() const { return wordLoopFlags_; }
  const convert::ByteClassifier& Classifier() const { return classifier_; }

 private:
  static constexpr std::size_t kAscii = 128;
  static unsigned char ByteOf(char byte) { return static_cast<unsigned char>(byte); }

  const wordlists::WordLists& lists_;
  std::array<bool, kAscii> isOperator_{};
  std::array<Kind, 256> kinds_{};
  std::array<unsigned char, 256> wordLoopFlags_{};
  convert::ByteClassifier classifier_;
  bool emptyTextIsOperator_ = false;
  // Whether a character beyond ASCII can be an operator at all: mostly none is.
  bool operatorBeyondAscii_ = false;
};

// Appends to `highlighted` the lines of `scene`, highlighted by `definition` with what `open`
// says is open at the start of the first; answers what is open after the last. A scene
// highlighted in pieces, each from what the piece before left open, comes out as in one; a
// piece may end inside a line (LineBuffer::LastLineGoesOn) where
// HighlighterDefinition::MayCutBefore allows.
OpenSpans HighlightLines(const HighlighterDefinition& definition, const convert::LineBuffer& scene,
                         OpenSpans open, convert::LineBuffer& highlighted);

// The room WritePageLines needs: the most page text the lines of `scene` can make, and the
// bytes it writes ahead past its text.
std::size_t PageTextBound(const convert::LineBuffer& scene);

// What WritePageLines leaves: what is open after the last line, and where its text ends.
struct WrittenPageLines {
  OpenSpans open;
  char* end;
};

// Writes at `dest`, which has room for PageTextBound(scene), the page lines of `scene`
// highlighted as HighlightLines does, each ended by CR LF but a last line that goes on in the
// next batch. Written in one pass into room that need not be cleared first.
WrittenPageLines WritePageLines(const HighlighterDefinition& definition,
                                const convert::LineBuffer& scene, OpenSpans open, char* dest);

// Where a batch's lines stand in the scene: the line of its first (counted from 1), and the
// byte of that line it starts at, which is not 0 when it goes on from the batch before.
struct BatchPlace {
  std::uint64_t firstLine = 1;
  std::uint64_t firstColumn = 0;
};

// The most page text the lines of `scene` can make with `links` laid over them: the room
// WriteLinkedPageLines needs. `links` may hold links of other lines too.
std::size_t LinkedPageTextBound(const convert::LineBuffer& scene,
                                std::span<const convert::TextLink> links);

// Writes at `dest` the page lines of `scene`, which stands at `place`, as WritePageLines
// does, with each link of `links` (sorted, none overlapping) laid over its text as
// `<a href="HREF">`: once for each stretch of the link's text between two span marks, so
// that links and spans nest.
WrittenPageLines WriteLinkedPageLines(const HighlighterDefinition& definition,
                                      const convert::LineBuffer& scene, OpenSpans open,
                                      std::span<const convert::TextLink> links, BatchPlace place,
                                      char* dest);

// True when `text` (one character, or the line end "\r\n") ends the word in front of it.
bool IsDelimiter(std::string_view text);

}  // namespace modVELMORA
