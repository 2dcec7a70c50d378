#include "convert/modVELMORA.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <new>
#include <optional>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_FIND_SSE2 1
#endif

#include "convert/PageWriter.h"
#include "convert/modConstants.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace modVELMORA {
namespace {

constexpr std::string_view kLineEndText = "\r\n";

// Each byte of a line goes out with at most three marks, one opener and two closers (a closer
// and an empty operator span), and the line end adds a closer more.
constexpr std::size_t kMostOpenersPerByte = 1;
constexpr std::size_t kMostClosersPerByte = 2;

std::size_t MostMarksIn(std::string_view line) {
  return (kMostOpenersPerByte + kMostClosersPerByte) * line.size() + 1;
}

// The highlighter's output as marks: each line the scene line with its span marks slipped in,
// in room set aside for the most that a line can become.
class MarkOutput {
 public:
  explicit MarkOutput(convert::LineBuffer& lines) : lines_(lines) {}

  // Room for the most that `scene` can become, set aside at once: what the lines do not take
  // is never touched, and a buffer refilled batch after batch keeps one block.
  void ReserveFor(const convert::LineBuffer& scene) {
    std::size_t room = 0;
    for (const std::string_view line : scene) room += MostSizeOf(line);
    lines_.reserve(lines_.size() + scene.size());
    lines_.ReserveText(room);
  }

  void BeginLine(std::string_view line) {
    room_ = MostSizeOf(line);
    lineStart_ = out_ = lines_.LineRoom(room_);
  }
  void Text(std::string_view text) { out_ = std::copy(text.begin(), text.end(), out_); }
  void PlainText(std::string_view text) { Text(text); }
  void Mark(char mark) { *out_++ = mark; }
  void Span(char opener, std::string_view text) {
    Mark(opener);
    Text(text);
    Mark(modConstants::kCloser);
  }
  void PlainSpan(char opener, std::string_view text) { Span(opener, text); }
  void OperatorOrBraceSpan(char opener, std::string_view text) { Span(opener, text); }
  void EndLine(bool /*goesOn*/) {
    const auto written = static_cast<std::size_t>(out_ - lineStart_);
    assert(written <= room_);
    lines_.AddWrittenLine(written);
  }
  void EmptyLines(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      BeginLine({});
      EndLine(false);
    }
  }

 private:
  static std::size_t MostSizeOf(std::string_view line) { return line.size() + MostMarksIn(line); }

  convert::LineBuffer& lines_;
  char* lineStart_ = nullptr;
  char* out_ = nullptr;
  std::size_t room_ = 0;
};

// The highlighter's output as page text, written where the page writer is pointed; a line
// that goes on in the next batch gets no line end.
class PageOutput {
 public:
  // The page text goes to `dest`, with room for the writer's bytes written ahead.
  explicit PageOutput(char* dest) : writer_(dest) {}

  // The most page text that `lineCount` lines of `bytes` in all can make.
  static std::size_t MostSizeOf(std::size_t bytes, std::size_t lineCount) {
    using Writer = convert::PageTextWriter;
    constexpr std::size_t kMostPerByte = Writer::kMostPerTextByte +
                                         kMostOpenersPerByte * Writer::kMostPerOpener +
                                         kMostClosersPerByte * Writer::kPerCloser;
    return kMostPerByte * bytes + (Writer::kPerCloser + Writer::kLineEndSize) * lineCount;
  }

  void BeginLine(std::string_view /*line*/) {}
  // Each inline, as every way of the writer is here, so that the writer's place in the page
  // text stays in a register (convert::PageTextWriter).
  // The scene text is read ahead past the lines (convert::LineBuffer::CanReadAhead).
  [[gnu::always_inline]] void Text(std::string_view text) { writer_.TextReadingAhead(text); }
  // Text known to hold only bytes that go into the page as they are.
  [[gnu::always_inline]] void PlainText(std::string_view text) {
    writer_.PlainTextReadingAhead(text);
  }
  [[gnu::always_inline]] void Mark(char mark) { writer_.Mark(mark); }
  [[gnu::always_inline]] void Span(char opener, std::string_view text) {
    writer_.Span(opener, text);
  }
  [[gnu::always_inline]] void PlainSpan(char opener, std::string_view text) {
    Mark(opener);
    PlainText(text);
    Mark(modConstants::kCloser);
  }
  // The writer knows the span by its byte.
  void OperatorOrBraceSpan(char /*opener*/, std::string_view text) {
    writer_.OperatorOrBraceSpan(text);
  }
  void EndLine(bool goesOn) {
    if (!goesOn) writer_.LineEnd();
  }
  void EmptyLines(std::size_t count) { writer_.LineEnds(count); }
  char* End() const { return writer_.End(); }

 private:
  convert::PageTextWriter writer_;
};

// The page text with links laid over the scene text: the text of a link between two marks
// goes out inside its own "<a>", so that the link never straddles a span's tag.
class LinkedPageOutput {
 public:
  static constexpr std::string_view kLinkStart = "<a href=\"";
  static constexpr std::string_view kLinkMiddle = "\">";
  static constexpr std::string_view kLinkEnd = "</a>";

  // The most page text that `link` adds: a piece of it on either side of each mark inside.
  static std::size_t MostAddedBy(const convert::TextLink& link) {
    const std::uint64_t pieces =
        (kMostOpenersPerByte + kMostClosersPerByte) * (link.end - link.begin) + 1;
    return static_cast<std::size_t>(pieces) *
           (kLinkStart.size() + link.href.size() + kLinkMiddle.size() + kLinkEnd.size());
  }

  LinkedPageOutput(char* dest, std::span<const convert::TextLink> links, BatchPlace place)
      : writer_(dest), links_(links), place_(place), line_(place.firstLine) {}

  void BeginLine(std::string_view line) {
    lineStart_ = line.data();
    column_ = line_ == place_.firstLine ? place_.firstColumn : 0;
    while (next_ < links_.size() && links_[next_].line < line_) ++next_;
  }
  void Text(std::string_view text) {
    std::uint64_t at = column_ + static_cast<std::uint64_t>(text.data() - lineStart_);
    while (!text.empty()) {
      const convert::TextLink* link = LinkFrom(at);
      if (link == nullptr || link->begin >= at + text.size()) {
        writer_.Text(text);
        return;
      }
      const bool inside = link->begin <= at;
      const std::size_t piece = static_cast<std::size_t>(
          std::min<std::uint64_t>((inside ? link->end : link->begin) - at, text.size()));
      if (inside) {
        Put(kLinkStart);
        Put(link->href);
        Put(kLinkMiddle);
      }
      writer_.Text(text.substr(0, piece));
      if (inside) Put(kLinkEnd);
      text.remove_prefix(piece);
      at += piece;
    }
  }
  void PlainText(std::string_view text) { Text(text); }
  void Mark(char mark) { writer_.Mark(mark); }
  // A span's text goes through Text, where links may fall inside it.
  void Span(char opener, std::string_view text) {
    Mark(opener);
    Text(text);
    Mark(modConstants::kCloser);
  }
  void PlainSpan(char opener, std::string_view text) { Span(opener, text); }
  void OperatorOrBraceSpan(char opener, std::string_view text) { Span(opener, text); }
  void EndLine(bool goesOn) {
    if (goesOn) return;
    writer_.LineEnd();
    ++line_;
  }
  void EmptyLines(std::size_t count) {
    writer_.LineEnds(count);
    line_ += count;
  }
  char* End() const { return writer_.End(); }

 private:
  // The first link of the line in hand that ends after byte `at`; none when there is none.
  const convert::TextLink* LinkFrom(std::uint64_t at) {
    while (next_ < links_.size() && links_[next_].line == line_ && links_[next_].end <= at) ++next_;
    return next_ < links_.size() && links_[next_].line == line_ ? &links_[next_] : nullptr;
  }
  void Put(std::string_view markup) {
    writer_ = convert::PageTextWriter(std::copy(markup.begin(), markup.end(), writer_.End()));
  }

  convert::PageTextWriter writer_;
  std::span<const convert::TextLink> links_;
  BatchPlace place_;
  std::uint64_t line_;
  std::size_t next_ = 0;
  const char* lineStart_ = nullptr;
  std::uint64_t column_ = 0;
};

// The bytes that end the word in front of them. No byte of a character beyond ASCII is one.
constexpr std::array<bool, 256> kIsDelimiterByte = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view(" (){}<>\";*0123456789")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// The delimiter rule, for the character that starts at byte `pos` of `line`: true when it
// ends the word in front of it. The line end, past the last character, always does.
bool IsDelimiterAt(std::string_view line, std::size_t pos) {
  return pos == line.size() || kIsDelimiterByte[static_cast<unsigned char>(line[pos])];
}

// The first byte of the word as it is looked up; a space while the word has nothing else.
char LeadByteOf(std::string_view word) {
  for (const char byte : word) {
    if (byte != ' ') return byte;
  }
  return ' ';
}

// Where the first quote or "*" of `line` from `pos` on lies; its size when there is none.
// Sixteen bytes at a time where the processor can, the last block read ahead past the line
// (convert::LineBuffer::CanReadAhead).
std::size_t FindQuoteOrStar(std::string_view line, std::size_t pos) {
#ifdef VELMORA_FIND_SSE2
  constexpr std::size_t kBlock = 16;
  static_assert(kBlock <= convert::LineBuffer::kReadAhead);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i star = _mm_set1_epi8('*');
  for (; pos < line.size(); pos += kBlock) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + pos));
    const auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, star))));
    if (found != 0) {
      return std::min(pos + static_cast<std::size_t>(std::countr_zero(found)), line.size());
    }
  }
  return line.size();
#else
  while (pos < line.size() && line[pos] != '"' && line[pos] != '*') ++pos;
  return pos;
#endif
}

// The word loop takes a line this many bytes at a time.
constexpr std::size_t kBlockSize = convert::ClassMasks::kBlockSize;

// What the word loop meets in a block of a line, bit i for its byte i, up to the first byte
// it cannot pass (`passable`): spans of their own (operators and braces), the last byte of
// each word, the first of each word, and the last bytes of the words that may be keywords;
// and whether the word still pending after the block may be one.
struct WordBlock {
  std::uint64_t spans;
  std::uint64_t wordEnds;
  std::uint64_t wordStarts;
  std::uint64_t keywordCandidates;
  bool pendingMayBeKeyword;
  std::size_t passable;
};

// The block of `inLine` bytes (1 to kBlockSize) sorted into `masks`, the byte after it having
// `nextFlags` (the line end ends a word).
[[gnu::always_inline]] inline WordBlock WordBlockOf(const convert::ClassMasks& masks,
                                                    std::size_t inLine, unsigned nextFlags,
                                                    bool wordStartsHere, bool pendingMayBeKeyword) {
  using Definition = HighlighterDefinition;
  const std::uint64_t inBlock = ~std::uint64_t{0} >> (kBlockSize - inLine);
  const auto ofClass = [&](Definition::WordLoopClass k) { return masks.ofClass[k] & inBlock; };
  const std::uint64_t wordOnly = ofClass(Definition::kWordOnlyClass);
  const std::uint64_t spanBytes =
      ofClass(Definition::kPlainOperatorClass) | ofClass(Definition::kBraceClass);
  const std::uint64_t keywordStarts = ofClass(Definition::kStartsKeywordClass);
  const auto passable = static_cast<std::size_t>(std::countr_one(wordOnly | spanBytes));
  const std::uint64_t passed =
      passable == kBlockSize ? ~std::uint64_t{0} : (std::uint64_t{1} << passable) - 1;
  const std::uint64_t lastBit = std::uint64_t{1} << (inLine - 1);
  // The bytes that the next one ends a word at; for the last, the byte after the block.
  const std::uint64_t endsNext = (ofClass(Definition::kEndsWordClass) >> 1) |
                                 ((nextFlags & Definition::kEndsWord) != 0 ? lastBit : 0);
  WordBlock block{};
  block.passable = passable;
  block.spans = spanBytes & passed;
  block.wordEnds = wordOnly & endsNext & passed;
  // Each word starts after the span or word end before it and runs up to the next: a word
  // end, or a span that drops it.
  const std::uint64_t bounds = block.spans | block.wordEnds;
  block.wordStarts = (bounds << 1) | (wordStartsHere ? 1 : 0);
  // A word is looked up without a space it starts with: then its next byte leads it.
  const std::uint64_t spaceLed = ofClass(Definition::kSpaceClass) & ~block.wordEnds;
  const std::uint64_t keywordStartsNext =
      (keywordStarts >> 1) | ((nextFlags & Definition::kStartsKeyword) != 0 ? lastBit : 0);
  const std::uint64_t leadMayBeKeyword =
      block.wordStarts & ((keywordStarts & ~spaceLed) | (keywordStartsNext & spaceLed));
  // Subtracting a bit at the start of each such word borrows up to the bound that ends it
  // and clears that bound alone; the word pending in front of the block counts as starting
  // at its first byte.
  const std::uint64_t startsToLookUp =
      leadMayBeKeyword | (!wordStartsHere && pendingMayBeKeyword ? 1 : 0);
  block.keywordCandidates = block.wordEnds & ~(bounds - startsToLookUp);
  block.pendingMayBeKeyword =
      block.wordStarts != 0
          ? ((leadMayBeKeyword >> (63 - std::countl_zero(block.wordStarts))) & 1) != 0
          : pendingMayBeKeyword;
  return block;
}

using Kind = HighlighterDefinition::Kind;

// Rewrites one line into `output`: the scene line with marks slipped in, each at or after
// the one before, so the line's text goes out in bulk up to each mark as it is placed.
// Positions are byte offsets into the line.
template <typename Output>
class LineHighlighter {
 public:
  // `next` is the byte the line's next part starts with, for a part that goes on. The scene
  // text is read ahead past the line (convert::LineBuffer::CanReadAhead).
  LineHighlighter(std::string_view line, char next, OpenSpans open,
                  const HighlighterDefinition& definition, Output& output)
      : line_(line), next_(next), open_(open), definition_(definition), output_(output) {}

  // The line starts with a word that a comment opener ends past the line's part at hand:
  // outside strings and comments, the comment opens in front of it, as "//" or as "/*".
  void OpenCommentInFront(char opener) {
    if (InStringOrComment()) return;
    Put(modConstants::kCommentOpener);
    (opener == '/' ? open_.blnInLineComment : open_.blnInBlockComment) = true;
  }

  // Processes the whole line, or a part of it that the next part goes on from (`goesOn`).
  // A line comment ends with its line.
  void Run(bool goesOn) {
    std::size_t pos = 0;
    while (pos < line_.size()) {
      pos = InStringOrComment() ? PassStringOrCommentText(pos) : PassWordsAndPlainOperators(pos);
      if (pos < line_.size()) pos = Process(pos);
    }
    CopyUpTo(line_.size());
    if (open_.blnInLineComment && !goesOn) {
      Put(modConstants::kCloser);
      open_.blnInLineComment = false;
    }
  }

  OpenSpans State() const { return open_; }

 private:
  bool InStringOrComment() const {
    return open_.blnInString || open_.blnInBlockComment || open_.blnInLineComment;
  }

  bool IsAt(std::size_t pos, char c) const {
    return pos < line_.size() ? line_[pos] == c : next_ == c;
  }

  // Where the character starting at `begin` ends. Every ASCII byte is a character of its own.
  std::size_t CharacterEnd(std::size_t begin) const {
    if (static_cast<unsigned char>(line_[begin]) < 0x80) return begin + 1;
    std::size_t end = begin;
    platform::NextCodePoint(line_, end);
    return end;
  }

  // The line's bytes from `begin` up to `end`, which lie inside it.
  std::string_view Stretch(std::size_t begin, std::size_t end) const {
    assert(begin <= end && end <= line_.size());
    return {line_.data() + begin, end - begin};
  }

  void Put(char mark) { output_.Mark(mark); }

  // Whether the stretch from `begin` to `end` lies in what the word loop last passed.
  bool IsPlain(std::size_t begin, std::size_t end) const {
    return begin >= plainBegin_ && end <= plainEnd_;
  }

  void CopyUpTo(std::size_t pos) {
    const std::string_view stretch = Stretch(copied_, pos);
    if (IsPlain(copied_, pos)) {
      output_.PlainText(stretch);
    } else {
      output_.Text(stretch);
    }
    copied_ = pos;
  }

  void PutAt(std::size_t pos, char mark) {
    assert(pos >= copied_);
    CopyUpTo(pos);
    Put(mark);
  }

  // Inside strings and comments only a quote can end or open anything, and in a block comment
  // a "*" too; everything up to the next goes out as it is, and no word is pending. A quote
  // alone is sought by the library's search, which looks at many bytes at a time.
  std::size_t PassStringOrCommentText(std::size_t pos) {
    if (open_.blnInBlockComment) {
      pos = FindQuoteOrStar(line_, pos);
    } else {
      pos = std::min(line_.find('"', pos), line_.size());
    }
    wordBegin_ = pos;
    return pos;
  }

  // Passes the word-only characters, plain operators and braces from `pos` on: most
  // characters of a scene. Safe without the full steps because no quote or comment step acts
  // on them outside strings and comments (Kind), and a brace is only ever its span there. A
  // word-only character ends the word when a delimiter follows it; as every digit is one, a
  // scene is mostly short words, so the loop takes the line a block of bytes at a time, sorted
  // into masks, and visits only the operators, the braces and the ends of the words that
  // start as some keyword does.
  // Inline where it is used, as every step of a line is: no call takes the highlighter's or
  // the output's address, so the place in the page text stays in a register.
  [[gnu::always_inline]] std::size_t PassWordsAndPlainOperators(std::size_t pos) {
    const std::size_t size = line_.size();
    std::size_t wordBegin = wordBegin_;
    bool pendingMayBeKeyword = PendingWordMayBeKeyword(pos);
    plainBegin_ = pos;
    for (std::size_t blockStart = pos;; blockStart += kBlockSize) {
      const std::size_t inLine = std::min(kBlockSize, size - blockStart);
      const WordBlock block =
          WordBlockAt(blockStart, inLine, wordBegin == blockStart, pendingMayBeKeyword);
      plainEnd_ = blockStart + block.passable;
      for (std::uint64_t events = block.spans | block.keywordCandidates; events != 0;
           events &= events - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(events));
        const std::size_t at = blockStart + bit;
        // Three events in four are spans, on scenes written by hand and on meshes alike.
        if ((block.spans >> bit) & 1) [[likely]] {
          PutOperatorOrBraceSpan(at);
        } else {
          const std::uint64_t startsUpToHere = block.wordStarts & (~std::uint64_t{0} >> (63 - bit));
          wordBegin_ =
              startsUpToHere != 0 ? blockStart + 63 - std::countl_zero(startsUpToHere) : wordBegin;
          EndWord<kStartsAsAKeyword>(at + 1);
        }
      }
      const std::uint64_t wordBounds = block.spans | block.wordEnds;
      if (wordBounds != 0) wordBegin = blockStart + kBlockSize - std::countl_zero(wordBounds);
      pendingMayBeKeyword = block.pendingMayBeKeyword;
      if (block.passable < inLine || blockStart + inLine == size) {
        pos = blockStart + block.passable;
        break;
      }
    }
    wordBegin_ = wordBegin;
    return pos;
  }

  // Whether the word pending in front of `pos` starts as some keyword does: by its first byte
  // but spaces, or when it is all spaces, by the byte at `pos`, which goes on with it.
  bool PendingWordMayBeKeyword(std::size_t pos) const {
    if (wordBegin_ == pos) return false;  // none pending: asked of no word
    char lead = LeadByteOf(Stretch(wordBegin_, pos));
    if (lead == ' ') lead = line_[pos];
    return (definition_.WordLoopFlags()[static_cast<unsigned char>(lead)] &
            HighlighterDefinition::kStartsKeyword) != 0;
  }

  // The word loop's view of the `inLine` bytes of the line from `blockStart` on (at most a
  // block): `wordStartsHere` when no word is pending in front of them, `pendingMayBeKeyword`
  // for the one that is.
  [[gnu::always_inline]] WordBlock WordBlockAt(std::size_t blockStart, std::size_t inLine,
                                               bool wordStartsHere,
                                               bool pendingMayBeKeyword) const {
    using Definition = HighlighterDefinition;
    static_assert(kBlockSize <= convert::LineBuffer::kReadAhead);
    const convert::ClassMasks masks = definition_.Classifier().Classify(line_.data() + blockStart);
    const std::size_t next = blockStart + inLine;
    const unsigned nextFlags =
        next < line_.size() ? definition_.WordLoopFlags()[static_cast<unsigned char>(line_[next])]
                            : unsigned{Definition::kEndsWord};
    return WordBlockOf(masks, inLine, nextFlags, wordStartsHere, pendingMayBeKeyword);
  }

  // The steps for the character starting at `begin`; returns where it ends.
  std::size_t Process(std::size_t begin) {
    const std::size_t end = CharacterEnd(begin);
    const char c = line_[begin];
    bool usedUp = false;
    // The quote: every one opens or closes a string, inside comments too.
    if (c == '"') {
      if (!open_.blnInString) {
        PutAt(wordBegin_, modConstants::kStringOpener);
        open_.blnInString = true;
      } else {
        open_.blnInString = false;
        usedUp = true;
      }
    }
    // The comment openers "//" and "/*", outside strings and comments: the comment starts in
    // front of the pending word.
    if (c == '/' && !InStringOrComment()) {
      if (IsAt(end, '/')) {
        PutAt(wordBegin_, modConstants::kCommentOpener);
        open_.blnInLineComment = true;
      } else if (IsAt(end, '*')) {
        PutAt(wordBegin_, modConstants::kCommentOpener);
        open_.blnInBlockComment = true;
      }
    }
    // The block-comment closer "*/" ends the comment even inside a string.
    if (open_.blnInBlockComment && c == '*' && IsAt(end, '/')) {
      open_.blnInBlockComment = false;
      usedUp = true;
    }
    // A character used up by a closer goes out with it; the steps below see the empty text.
    if (usedUp) {
      PutAt(end, modConstants::kCloser);
      wordBegin_ = end;
      begin = end;
    }
    const std::string_view strChar = line_.substr(begin, end - begin);
    // Then the first that applies: text of a string or comment, an operator, or a character
    // of the pending word (the word loop has taken every brace outside strings and comments).
    if (InStringOrComment()) {
      wordBegin_ = end;
    } else if (definition_.IsOperator(strChar)) {
      PutSpan(modConstants::kOperatorOpener, begin, end);
    } else if (IsDelimiterAt(line_, end)) {
      // The character joins the pending word, which ends in front of a delimiter.
      EndWord(end);
    }
    return end;
  }

  // The span of the text from `begin` to `end`, written with its tags at once. Inline at each
  // use, where the opener is known, so that its tag is copied at its known size.
  [[gnu::always_inline]] void PutSpan(char opener, std::size_t begin, std::size_t end) {
    assert(begin >= copied_);
    CopyUpTo(begin);
    if (IsPlain(begin, end)) {
      output_.PlainSpan(opener, Stretch(begin, end));
    } else {
      output_.Span(opener, Stretch(begin, end));
    }
    copied_ = end;
    wordBegin_ = end;
  }

  // The one-byte span of the operator or brace at `at`, outside strings and comments.
  void PutOperatorOrBraceSpan(std::size_t at) {
    assert(at >= copied_);
    CopyUpTo(at);
    output_.OperatorOrBraceSpan(modConstants::OpenerOfOperatorOrBrace(line_[at]),
                                Stretch(at, at + 1));
    copied_ = at + 1;
    wordBegin_ = at + 1;
  }

  // The pending word, the stretch up to `end`, is complete: a keyword gets its span. The
  // keyword list is asked about it without spaces at either end (tabs stay); as a space ends
  // the word in front of it, a word holds a space at its first byte alone, passed here
  // without a branch, since words start with one or none about as often. (The word is empty
  // after a closer that used up its character.) The word loop ends only words that start as
  // some keyword does, and says so.
  static constexpr bool kStartsAsAKeyword = true;
  template <bool kKnownToStartAsAKeyword = false>
  void EndWord(std::size_t end) {
    const bool spaceLed = end > wordBegin_ && line_[wordBegin_] == ' ';
    const std::string_view word = Stretch(wordBegin_ + (spaceLed ? 1 : 0), end);
    assert(word.find(' ') == std::string_view::npos);
    assert(!kKnownToStartAsAKeyword ||
           (definition_.WordLoopFlags()[static_cast<unsigned char>(word.front())] &
            HighlighterDefinition::kStartsKeyword) != 0);
    const bool keyword = kKnownToStartAsAKeyword ? definition_.IsKeywordStartingAsOne(word)
                                                 : definition_.IsKeyword(word);
    if (keyword) {
      PutSpan(modConstants::kKeywordOpener, wordBegin_, end);
    }
    wordBegin_ = end;
  }

  std::string_view line_;
  char next_;
  OpenSpans open_;
  const HighlighterDefinition& definition_;
  Output& output_;
  // The line is written out up to here.
  std::size_t copied_ = 0;
  // The pending word: from here to the character in hand.
  std::size_t wordBegin_ = 0;
  // What the word loop last passed: word-only bytes whose page text is themselves, and spans
  // that go out on their own, so that a stretch between them is plain page text.
  std::size_t plainBegin_ = 0;
  std::size_t plainEnd_ = 0;
};

// How many whole empty lines follow one another from line `first` of `scene` on. Each leaves
// what is open as it is and comes out as its line end alone: a run goes out at once.
std::size_t EmptyLinesFrom(const convert::LineBuffer& scene, std::size_t first) {
  const std::size_t whole = scene.size() - (scene.LastLineGoesOn() ? 1 : 0);
  return scene.CountEmptyLines(first, whole);
}

static_assert(convert::PageTextWriter::kMostReadAhead <= convert::LineBuffer::kReadAhead);

// The lines of `scene` as the highlighter reads them, ahead past the last: `scene` itself
// where it can be (convert::LineBuffer::CanReadAhead), or else a copy made in `copy`.
const convert::LineBuffer& ReadableAhead(const convert::LineBuffer& scene,
                                         std::optional<convert::LineBuffer>& copy) {
  if (scene.CanReadAhead()) return scene;
  return copy.emplace(scene.Copy());
}

// Highlights the lines of `scene`, which can be read ahead past (ReadableAhead), into
// `output`, from what `open` says is open at the start of the first; answers what is open
// after the last. Its callers make the copy: holding it here, the loop grows too large for
// the compiler to inline it where the output lives, and the output's place goes to memory.
template <typename Output>
OpenSpans HighlightInto(const HighlighterDefinition& definition, const convert::LineBuffer& scene,
                        OpenSpans open, Output& output) {
  assert(scene.CanReadAhead());
  for (std::size_t i = 0; i < scene.size(); ++i) {
    const bool goesOn = scene.LastLineGoesOn() && i + 1 == scene.size();
    if (!goesOn && !open.blnInLineComment && scene[i].empty()) {
      const std::size_t count = EmptyLinesFrom(scene, i);
      output.EmptyLines(count);
      i += count - 1;
      continue;
    }
    output.BeginLine(scene[i]);
    LineHighlighter<Output> highlighter(scene[i], goesOn ? scene.NextByte() : '\0', open,
                                        definition, output);
    if (i == 0 && scene.CommentInFront() != '\0') {
      highlighter.OpenCommentInFront(scene.CommentInFront());
    }
    highlighter.Run(goesOn);
    output.EndLine(goesOn);
    open = highlighter.State();
  }
  return open;
}

}  // namespace

HighlighterDefinition::HighlighterDefinition(const wordlists::WordLists& lists) : lists_(lists) {
  for (std::size_t c = 0; c < kAscii; ++c) {
    const char text = static_cast<char>(c);
    isOperator_[c] = lists.IsOperator(std::string_view(&text, 1));
    const bool anEarlierStepMayAct = c == '"' || c == '/' || c == '{' || c == '}';
    if (!anEarlierStepMayAct) kinds_[c] = isOperator_[c] ? Kind::PlainOperator : Kind::WordOnly;
  }
  for (std::size_t c = 0; c < wordLoopFlags_.size(); ++c) {
    unsigned flags = kIsDelimiterByte[c] ? kEndsWord : 0;
    // A word-only byte that the page shows as an entity is left to the full steps, so that
    // what the word loop passes is plain page text.
    const bool plainPageText = convert::page_text_detail::kIsPlainTextByte[c];
    if (kinds_[c] == Kind::WordOnly && plainPageText) flags |= kWordOnly;
    if (kinds_[c] == Kind::PlainOperator) flags |= kPlainOperator;
    if (lists.CanStartKeyword(static_cast<char>(c))) flags |= kStartsKeyword;
    if (c == '{' || c == '}') flags |= kBrace;
    if (c == ' ') flags |= kSpace;
    wordLoopFlags_[c] = static_cast<unsigned char>(flags);
  }
  classifier_ = convert::ByteClassifier(wordLoopFlags_);
  emptyTextIsOperator_ = lists.IsOperator({});
  operatorBeyondAscii_ = std::ranges::any_of(lists.strOperators(), [](const std::string& entry) {
    return !entry.empty() && ByteOf(entry[0]) >= kAscii;
  });
}

OpenSpans HighlightLines(const HighlighterDefinition& definition, const convert::LineBuffer& scene,
                         OpenSpans open, convert::LineBuffer& highlighted) {
  try {
    MarkOutput output(highlighted);
    output.ReserveFor(scene);
    std::optional<convert::LineBuffer> copy;
    open = HighlightInto(definition, ReadableAhead(scene, copy), open, output);
    highlighted.SetLastLineGoesOn(scene.LastLineGoesOn());
    return open;
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, "HighlightLines");
  }
}

std::size_t PageTextBound(const convert::LineBuffer& scene) {
  return PageOutput::MostSizeOf(scene.TextSpan(), scene.size()) +
         convert::PageTextWriter::kMostWrittenAhead;
}

WrittenPageLines WritePageLines(const HighlighterDefinition& definition,
                                const convert::LineBuffer& scene, OpenSpans open, char* dest) {
  PageOutput output(dest);
  std::optional<convert::LineBuffer> copy;
  open = HighlightInto(definition, ReadableAhead(scene, copy), open, output);
  return {open, output.End()};
}

std::size_t LinkedPageTextBound(const convert::LineBuffer& scene,
                                std::span<const convert::TextLink> links) {
  std::size_t bound = PageTextBound(scene);
  for (const convert::TextLink& link : links) bound += LinkedPageOutput::MostAddedBy(link);
  return bound;
}

WrittenPageLines WriteLinkedPageLines(const HighlighterDefinition& definition,
                                      const convert::LineBuffer& scene, OpenSpans open,
                                      std::span<const convert::TextLink> links, BatchPlace place,
                                      char* dest) {
  LinkedPageOutput output(dest, links, place);
  std::optional<convert::LineBuffer> copy;
  open = HighlightInto(definition, ReadableAhead(scene, copy), open, output);
  return {open, output.End()};
}

bool HighlighterDefinition::MayCutBefore(std::string_view text, std::size_t pos) const {
  const char before = text[pos - 1];
  const char at = text[pos];
  if (IsDelimiterAt(text, pos)) return !(before == '/' && at == '*');
  if (KindOf(before) == Kind::PlainOperator) return !(before == '*' && at == '/');
  if (before != '/') return false;
  // In a run of slashes the first two open a line comment wherever one can open; a slash
  // that opens no comment is as any other operator, when it is one.
  if (at == '/') return pos >= 2 && text[pos - 2] == '/';
  return at != '*' && isOperator_['/'];
}

bool HighlighterDefinition::MayCutSeeingNextByte(std::string_view text, std::size_t pos) const {
  if (MayCutBefore(text, pos)) return true;
  const char before = text[pos - 1];
  if (ByteOf(before) < kAscii) {
    return isOperator_[ByteOf(before)] || before == '"' || before == '{' || before == '}';
  }
  // After a character beyond ASCII that is an operator, once it is whole.
  if (!operatorBeyondAscii_ || platform::IsContinuationByte(text[pos])) return false;
  std::size_t begin = pos - 1;
  while (begin > 0 && platform::IsContinuationByte(text[begin])) --begin;
  return IsOperator(text.substr(begin, pos - begin));
}

std::size_t HighlighterDefinition::WordRunEnd(std::string_view text, std::size_t from) const {
  std::size_t pos = from;
  while (pos < text.size()) {
    if (ByteOf(text[pos]) < kAscii) {
      const bool endsLine = text[pos] == '\r' || text[pos] == '\n';
      if (KindOf(text[pos]) != Kind::WordOnly || IsDelimiterAt(text, pos) || endsLine) break;
      ++pos;
      continue;
    }
    std::size_t end = pos + 1;
    if (operatorBeyondAscii_) {
      end = pos;
      platform::NextCodePoint(text, end);
      if (IsOperator(text.substr(pos, end - pos))) break;
    }
    pos = end;
  }
  return pos;
}

bool IsDelimiter(std::string_view text) {
  // The line end is what a line has past its last character.
  if (text == kLineEndText) return IsDelimiterAt({}, 0);
  // A longer text is several characters, or one beyond ASCII: never a delimiter.
  return text.size() == 1 && IsDelimiterAt(text, 0);
}

}  // namespace modVELMORA
