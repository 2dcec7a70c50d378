// The page writer's stage: the text of the XHTML page, its head and tail, and between them the
// highlighted scene, the scene's own "&", "<" and ">" escaped, span marks as tags, the text
// encoded in Windows-1252 with CR LF line ends. It builds text and never touches a file itself.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_PAGE_TEXT_SSE2 1
#endif

#include "convert/PageLayout.h"
#include "convert/modConstants.h"
#include "platform/TextOutputFile.h"  // kLineEnd

namespace convert {

// Appends the page's lines up to "<pre>", linking the stylesheet `styleHref` (no link line
// when it is empty; "&", "<", ">", '"' and line ends escaped in it, control bytes, DEL, bytes
// that are no UTF-8 and leading and trailing spaces percent-encoded), titled `title` (its
// "&", "<", ">", '"' and line ends escaped, encoded as the scene's text is).
void AppendPageHead(std::string& out, std::string_view styleHref,
                    std::string_view title = kDefaultTitle);

// Appends the lines of a document's head, as a page's but for `extraLine`, a line of markup
// after the content type (none when empty), up to "</head>".
void AppendDocumentHead(std::string& out, std::string_view styleHref, std::string_view title,
                        std::string_view extraLine = {});

// Writes page text into room set aside for it: the scene's text with its "&", "<" and ">"
// escaped and its characters outside Windows-1252 as "&#N;", each span mark as its tag, and
// the CR LF line ends. The highlighter writes every line through it as it goes, so the text
// between two marks is escaped and encoded in bulk, and a mark known where it is written is
// a tag of known size.
class PageTextWriter {
 public:
  // The most page text a byte of scene text makes ("&amp;"; a character beyond ASCII makes at
  // most "&#1114111;", ten bytes for its four), a span opener (its longest tag), and a closer.
  static constexpr std::size_t kMostPerTextByte = 5;
  static constexpr std::size_t kMostPerOpener =
      std::max({modConstants::TagForMark(modConstants::kKeywordOpener).size(),
                modConstants::TagForMark(modConstants::kCommentOpener).size(),
                modConstants::TagForMark(modConstants::kStringOpener).size(),
                modConstants::TagForMark(modConstants::kBraceOpener).size(),
                modConstants::TagForMark(modConstants::kOperatorOpener).size()});
  static constexpr std::size_t kPerCloser = modConstants::TagForMark(modConstants::kCloser).size();
  static constexpr std::size_t kLineEndSize = platform::kLineEnd.size();

  // The ways that read ahead (TextReadingAhead, PlainTextReadingAhead, Span) and
  // OperatorOrBraceSpan write whole blocks: up to this many bytes past the text they make,
  // which the text written next overwrites. Their room must reach that far past the most
  // text they can make; the other ways write only their text.
  static constexpr std::size_t kMostWrittenAhead = 16;

  // The ways that read ahead read whole blocks: up to this many bytes past the text they are
  // given, which must be memory that may be read.
  static constexpr std::size_t kMostReadAhead = 16;

  // The text goes to `dest`.
  explicit PageTextWriter(char* dest) noexcept : dest_(dest) {}

  void Text(std::string_view sceneText) noexcept;
  // As Text, reading ahead past `sceneText`: it goes sixteen bytes at a time, read and
  // written whole and kept as far as the text goes, so that a short stretch costs as a long.
  [[gnu::always_inline]] void TextReadingAhead(std::string_view sceneText) noexcept {
    dest_ = TextReadingAheadAt(sceneText, dest_);
  }
  // As TextReadingAhead, for text known to hold only ASCII bytes but "&", "<" and ">": copied
  // sixteen bytes at a time, with no look for bytes to escape.
  void PlainTextReadingAhead(std::string_view plainText) noexcept;
  // Each tag goes out as text of a size known where it is written, whether the mark is known
  // there or not. Inline wherever it is used, so that no writer's address leaves its caller.
  [[gnu::always_inline]] void Mark(char mark) noexcept {
    using namespace modConstants;
    switch (mark) {
      case kKeywordOpener: return PutTag<kKeywordOpener>();
      case kCommentOpener: return PutTag<kCommentOpener>();
      case kStringOpener: return PutTag<kStringOpener>();
      case kBraceOpener: return PutTag<kBraceOpener>();
      case kOperatorOpener: return PutTag<kOperatorOpener>();
      case kCloser: return PutTag<kCloser>();
      default: return;
    }
  }
  // The span opened by `opener` around `sceneText`, read as TextReadingAhead reads: most
  // spans hold one character.
  void Span(char opener, std::string_view sceneText) noexcept;
  // The span of the operator or brace that is the one byte of `sceneText` ("{" and "}" are
  // braces): most spans of a scene, written whole from a table where it is ASCII.
  void OperatorOrBraceSpan(std::string_view sceneText) noexcept;
  void LineEnd() noexcept { Put(platform::kLineEnd); }
  // A run of line ends: the first put, then copied onto itself in doubling lengths.
  void LineEnds(std::size_t count) noexcept {
    const std::size_t bytes = count * kLineEndSize;
    if (bytes == 0) return;
    LineEnd();
    for (std::size_t done = kLineEndSize; done < bytes; done *= 2) {
      std::memcpy(dest_ - kLineEndSize + done, dest_ - kLineEndSize, std::min(done, bytes - done));
    }
    dest_ += bytes - kLineEndSize;
  }
  // Where the text written ends.
  char* End() const noexcept { return dest_; }

 private:
  void Put(std::string_view text) noexcept { dest_ = std::copy(text.begin(), text.end(), dest_); }
  template <char kMark>
  void PutTag() noexcept {
    constexpr std::string_view kTag = modConstants::TagForMark(kMark);
    std::memcpy(dest_, kTag.data(), kTag.size());
    dest_ += kTag.size();
  }
  // The ways that may be out of line are static, so that no writer's address leaves the
  // caller, who keeps its position in a register (stores through a char* could change any
  // object whose address is known).
  static char* TextReadingAheadAt(std::string_view sceneText, char* dest) noexcept;
  // Text, kept out of the callers that mostly need none of it.
  [[gnu::noinline]] static char* TextOutOfLine(std::string_view sceneText, char* dest) noexcept {
    PageTextWriter writer(dest);
    writer.Text(sceneText);
    return writer.End();
  }

  char* dest_;
};

// Appends the page's lines from "</pre>" on.
void AppendPageTail(std::string& out);

// Appends `byte` as "%XX", which a browser resolves to the same byte.
void AppendPercentEncoded(std::string& out, unsigned char byte);

// Appends `text` as page text as the title is: escaped as in an attribute value, so that it
// keeps to its line, and encoded for the page's code page.
void AppendEscapedText(std::string& out, std::string_view text);

// Begins each line of a page's text with its anchor, `<a class="line" id="L12" href="#L12">`
// with nothing inside: the stylesheet shows the number, so that copying the text copies none.
// Takes the page text of a scene in order, piece by piece, as it is written; a line gets its
// anchor once its first byte or line end is there, so the page ends in no anchor of a line
// that the scene lacks.
class LineAnchors {
 public:
  // Appends `pageText`, the next piece of the page text, to `out` with the anchors.
  void Append(std::string& out, std::string_view pageText);

 private:
  void AppendAnchor(std::string& out);

  std::uint64_t nextLine_ = 1;
  bool atLineStart_ = true;
};

namespace page_text_detail {

// Writes at `dest` the page text of the character beyond ASCII at `pos` of `text` and steps
// past it: its Windows-1252 byte, or "&#N;" for one the code page lacks.
char* WriteCodePoint(std::string_view text, std::size_t& pos, char* dest) noexcept;

// True when one of the eight bytes of `word` is not plain ASCII text of the page: "&", "<",
// ">" or a byte beyond ASCII.
constexpr bool HoldsByteToEscape(std::uint64_t word) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  auto holdsZeroByte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighBits) != 0; };
  return (word & kHighBits) != 0 || holdsZeroByte(word ^ (kOnes * '&')) ||
         holdsZeroByte(word ^ (kOnes * '<')) || holdsZeroByte(word ^ (kOnes * '>'));
}

// The bytes that go into the page as they are: ASCII but "&", "<" and ">".
inline constexpr std::array<bool, 256> kIsPlainTextByte = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < 0x80; ++byte) table[byte] = true;
  for (const char byte : std::string_view("&<>")) table[static_cast<unsigned char>(byte)] = false;
  return table;
}();

// The entity that stands for `byte` in page text: "&", "<" and ">" have one; none else.
constexpr std::string_view EntityFor(char byte) noexcept {
  switch (byte) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

// Writes the page text of the character at `pos` and steps past it.
inline char* WriteCharacter(std::string_view text, std::size_t& pos, char* dest) noexcept {
  if (kIsPlainTextByte[static_cast<unsigned char>(text[pos])]) {
    *dest++ = text[pos++];
    return dest;
  }
  auto put = [&](std::string_view entity) {
    ++pos;
    return std::copy(entity.begin(), entity.end(), dest);
  };
  // A case for each byte with an entity, the entity itself from the one place that names it.
  switch (text[pos]) {
    case '&': return put(EntityFor('&'));
    case '<': return put(EntityFor('<'));
    case '>': return put(EntityFor('>'));
    default: break;
  }
  // The decoder gets a copy of the position, so that the callers' own can stay in a register.
  std::size_t next = pos;
  dest = WriteCodePoint(text, next, dest);
  pos = next;
  return dest;
}

}  // namespace page_text_detail

namespace page_text_detail {

// A span around one ASCII byte, whole: its opening tag, the byte's page text and the closing
// tag, in room of a size that copies at once.
inline constexpr std::size_t kWholeSpanRoom = 48;
struct WholeSpan {
  std::array<char, kWholeSpanRoom> text{};
  std::size_t size = 0;
};

// The span of each ASCII byte, whole, as a plain operator's or, for "{" and "}", a brace's.
inline constexpr std::array<WholeSpan, 0x80> kOperatorOrBraceSpans = [] {
  std::array<WholeSpan, 0x80> spans{};
  for (std::size_t byte = 0; byte < spans.size(); ++byte) {
    WholeSpan& span = spans[byte];
    auto put = [&](std::string_view text) {
      for (const char c : text) span.text[span.size++] = c;
    };
    const char text = static_cast<char>(byte);
    put(modConstants::TagForMark(modConstants::OpenerOfOperatorOrBrace(text)));
    const std::string_view entity = EntityFor(text);
    put(entity.empty() ? std::string_view(&text, 1) : entity);
    put(modConstants::TagForMark(modConstants::kCloser));
  }
  return spans;
}();

// A whole span is copied at the room's size: what lies past the shortest is written ahead.
static_assert(kWholeSpanRoom - std::ranges::min_element(kOperatorOrBraceSpans, {},
                                                        &WholeSpan::size)->size <=
              PageTextWriter::kMostWrittenAhead);

}  // namespace page_text_detail

inline void PageTextWriter::OperatorOrBraceSpan(std::string_view sceneText) noexcept {
  const char byte = sceneText[0];
  if (static_cast<unsigned char>(byte) < 0x80) [[likely]] {
    const page_text_detail::WholeSpan& span =
        page_text_detail::kOperatorOrBraceSpans[static_cast<unsigned char>(byte)];
    std::memcpy(dest_, span.text.data(), span.text.size());
    dest_ += span.size;
    return;
  }
  Span(modConstants::OpenerOfOperatorOrBrace(byte), sceneText);
}

[[gnu::always_inline]] inline void PageTextWriter::Span(char opener,
                                                        std::string_view sceneText) noexcept {
  Mark(opener);
  if (sceneText.size() == 1) {
    std::size_t pos = 0;
    dest_ = page_text_detail::WriteCharacter(sceneText, pos, dest_);
  } else {
    TextReadingAhead(sceneText);
  }
  Mark(modConstants::kCloser);
}

// Eight bytes at a time while they hold nothing to escape: most scene text is plain ASCII.
// The position is kept in a local so that the stores cannot be taken to change it.
inline void PageTextWriter::Text(std::string_view sceneText) noexcept {
  using namespace page_text_detail;
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  char* dest = dest_;
  std::size_t pos = 0;
  while (pos + kWord <= sceneText.size()) {
    std::uint64_t word;
    std::memcpy(&word, sceneText.data() + pos, kWord);
    if (!HoldsByteToEscape(word)) {
      std::memcpy(dest, &word, kWord);
      dest += kWord;
      pos += kWord;
      continue;
    }
    // A character beyond ASCII may end past the eight bytes.
    for (const std::size_t end = pos + kWord; pos < end;) {
      dest = WriteCharacter(sceneText, pos, dest);
    }
  }
  while (pos < sceneText.size()) dest = WriteCharacter(sceneText, pos, dest);
  dest_ = dest;
}

#ifdef VELMORA_PAGE_TEXT_SSE2
namespace page_text_detail {

// The bytes among sixteen that are not plain ASCII text of the page, one bit a byte.
inline unsigned BytesToEscape(__m128i bytes) noexcept {
  // "<" and ">" differ in one bit alone, and no other byte with that bit set is ">".
  static_assert(('<' | 2) == '>');
  const __m128i angles = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
  const __m128i entities = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')), angles);
  // The high bit of each byte beyond ASCII marks it as the comparisons mark the others.
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(entities, bytes)));
}

}  // namespace page_text_detail
#endif

[[gnu::always_inline]] inline void PageTextWriter::PlainTextReadingAhead(
    std::string_view plainText) noexcept {
  constexpr std::size_t kBlock = 16;
  static_assert(kBlock <= kMostWrittenAhead && kBlock <= kMostReadAhead);
  // Most stretches between two spans are short: one block, whatever their size.
  std::size_t pos = 0;
  do {
    std::memcpy(dest_ + pos, plainText.data() + pos, kBlock);
    pos += kBlock;
  } while (pos < plainText.size());
  dest_ += plainText.size();
}

inline char* PageTextWriter::TextReadingAheadAt(std::string_view sceneText, char* dest) noexcept {
  std::size_t pos = 0;
#ifdef VELMORA_PAGE_TEXT_SSE2
  using namespace page_text_detail;
  constexpr std::size_t kBlock = 16;
  static_assert(kBlock <= kMostWrittenAhead && kBlock <= kMostReadAhead);
  // Most stretches between two spans are short or empty: one block and no loop, whose
  // varying count of rounds the processor would mispredict.
  if (sceneText.size() <= kBlock) [[likely]] {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sceneText.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), bytes);
    if ((BytesToEscape(bytes) & ((1u << sceneText.size()) - 1)) == 0) [[likely]] {
      return dest + sceneText.size();
    }
  }
  while (pos < sceneText.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sceneText.data() + pos));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), bytes);
    const std::size_t kept = std::min(kBlock, sceneText.size() - pos);
    const unsigned toEscape = BytesToEscape(bytes) & ((1u << kept) - 1);
    if (toEscape != 0) {
      const auto plain = static_cast<std::size_t>(std::countr_zero(toEscape));
      dest += plain;
      pos += plain;
      break;
    }
    dest += kept;
    pos += kept;
  }
  if (pos == sceneText.size()) return dest;
#endif
  return TextOutOfLine(sceneText.substr(pos), dest);
}

}  // namespace convert
