/*
 * Converts file bytes in UTF-8, UTF-16 or Windows-1252 to UTF-8 text, and splits, compares and
 * displays such text. A whole file goes through DetectEncoding, loses its signature and is decoded
 * as one last piece; a reader of pieces calls DecodePiece itself and passes the untaken bytes
 * again at the front of the next piece. UTF-8 is checked and copied, while the other encodings
 * yield code points for AppendUtf8, apart from ASCII runs of Windows-1252, which are copied. The
 * strict rules sit in ShapeOf, shared by the validity and cut-short tests. Only LineReader keeps
 * state between calls.
 */
#include "platform/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELMORA_ASCII_SSE2 1
#endif

namespace platform {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// What the bytes 0x80..0x9F stand for; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

using Byte = unsigned char;

const Byte* BytesOf(std::string_view text) { return reinterpret_cast<const Byte*>(text.data()); }

// Whether the `kAsciiRound` bytes at `p` are all ASCII.
#ifdef VELMORA_ASCII_SSE2
constexpr std::ptrdiff_t kAsciiRound = 64;
bool AllAscii(const Byte* p) {
  auto at = [p](int offset) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
  };
  // ORing the 64 bytes keeps a high bit if even one byte had it, and movemask gathers the 16 top
  // bits, so zero means all ASCII.
  const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(16)), _mm_or_si128(at(32), at(48)));
  return _mm_movemask_epi8(any) == 0;
}
#else
constexpr std::ptrdiff_t kAsciiRound = 32;
bool AllAscii(const Byte* p) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::uint64_t words[4];
  std::memcpy(words, p, sizeof words);
  return ((words[0] | words[1] | words[2] | words[3]) & kHighBits) == 0;
}
#endif

// The first byte at or after `p` that is not ASCII, or `end`; eight bytes at a time.
const Byte* SkipAscii(const Byte* p, const Byte* end) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  // Text is nearly all ASCII: a round of bytes whose high bits are tested at once.
  while (end - p >= kAsciiRound && AllAscii(p)) p += kAsciiRound;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word & kHighBits) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
  return p;
}

bool IsContinuation(Byte b) { return IsContinuationByte(static_cast<char>(b)); }

// The length of the strict UTF-8 sequence of two or more bytes at `p`; 0 when the bytes
// there form none (bad lead byte, overlong form, surrogate, past U+10FFFF, truncated).
// What a lead byte of two or more bytes asks of its sequence: its length, and the range of
// its second byte, where overlong forms, surrogates and the top limit are excluded. A length
// of 0 for a byte that leads no sequence.
struct SequenceShape {
  std::size_t length = 0;
  Byte low = 0x80;
  Byte high = 0xBF;
};

// The narrowed second byte does the strict work. E0 9F BF would spell U+07FF, which fits two
// bytes, so E0 asks for A0 or more; ED A0 80 would be the surrogate U+D800, so ED stops at 9F; F4
// 90 80 80 would be U+110000, so F4 stops at 8F. C0 and C1 could lead only overlong forms, and F5
// and above lead nothing valid, so they keep length 0.
SequenceShape ShapeOf(Byte lead) {
  SequenceShape shape;
  if (lead >= 0xC2 && lead <= 0xDF) {
    shape.length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    shape.length = 3;
    if (lead == 0xE0) shape.low = 0xA0;
    if (lead == 0xED) shape.high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    shape.length = 4;
    if (lead == 0xF0) shape.low = 0x90;
    if (lead == 0xF4) shape.high = 0x8F;
  }
  return shape;
}

// Whether the first `available` bytes of the sequence at `p` fit its shape.
bool FitsShape(const Byte* p, std::size_t available, const SequenceShape& shape) {
  // A lone lead byte has no second byte to test and so fits. The narrowed range applies to the
  // second byte; later ones need only be continuations.
  if (available > 1 && (p[1] < shape.low || p[1] > shape.high)) return false;
  for (std::size_t i = 2; i < available; ++i) {
    if (!IsContinuation(p[i])) return false;
  }
  return true;
}

std::size_t MultiByteSequenceLength(const Byte* p, const Byte* end) {
  const SequenceShape shape = ShapeOf(p[0]);
  const std::size_t available = static_cast<std::size_t>(end - p);
  // The length is compared before FitsShape looks at the bytes, so a sequence that would run past
  // `end` answers 0 without a read beyond it.
  if (shape.length == 0 || available < shape.length) return 0;
  return FitsShape(p, shape.length, shape) ? shape.length : 0;
}

// Needs a sequence already checked, since `length` picks the mask for the lead byte. C3 A9 gives
// 0x03, then (0x03 << 6) | 0x29 = 0xE9.
char32_t DecodeSequence(const Byte* p, std::size_t length) {
  static constexpr Byte kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t codePoint = p[0] & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (p[i] & 0x3F);
  return codePoint;
}

bool StartsWith(std::string_view bytes, Byte first, Byte second) {
  return bytes.size() >= 2 && static_cast<Byte>(bytes[0]) == first &&
         static_cast<Byte>(bytes[1]) == second;
}

bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A UTF-8 sequence of two or more bytes that the end of the piece cuts short: its lead byte
// and every byte there is so far could still make a valid sequence.
bool IsCutShortSequence(const Byte* p, const Byte* end) {
  const SequenceShape shape = ShapeOf(p[0]);
  const std::size_t available = static_cast<std::size_t>(end - p);
  return shape.length != 0 && available < shape.length && FitsShape(p, available, shape);
}

DecodedPiece DecodeUtf8Piece(std::string_view bytes, bool last, std::string& out) {
  const DecodedPiece checked = CheckUtf8Piece(bytes, last);
  out.append(bytes.data(), checked.taken);
  return checked;
}

DecodedPiece DecodeUtf16Piece(std::string_view bytes, bool littleEndian, bool last,
                              std::string& out) {
  const Byte* data = BytesOf(bytes);
  const std::size_t size = bytes.size();
  auto unitAt = [&](std::size_t at) -> char32_t {
    return littleEndian ? data[at] | (data[at + 1] << 8) : (data[at] << 8) | data[at + 1];
  };
  out.reserve(out.size() + size);
  std::size_t at = 0;
  while (at + 1 < size) {
    const char32_t unit = unitAt(at);
    if (!IsSurrogate(unit)) {
      AppendUtf8(out, unit);
      at += 2;
      continue;
    }
    const bool nextUnitHere = at + 3 < size;
    if (IsHighSurrogate(unit) && !nextUnitHere && !last) break;  // its partner may follow
    if (IsHighSurrogate(unit) && nextUnitHere && IsLowSurrogate(unitAt(at + 2))) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(at + 2) - 0xDC00));
      at += 4;
      continue;
    }
    // An unpaired surrogate uses up just its own two bytes, so the unit after it is still decoded
    // by itself: D83D 005A gives U+FFFD and then Z.
    AppendUtf8(out, kReplacementCharacter);
    at += 2;
  }
  if (at + 1 == size && last) {
    AppendUtf8(out, kReplacementCharacter);  // the dangling odd byte
    at = size;
  }
  // `at` is short of the size when an odd byte or a high surrogate waits for the next piece.
  return {at, true};
}

void DecodeWindows1252Piece(std::string_view bytes, std::string& out) {
  const Byte* p = BytesOf(bytes);
  const Byte* end = p + bytes.size();
  out.reserve(out.size() + bytes.size() + bytes.size() / 2);
  while (p < end) {
    const Byte* asciiEnd = SkipAscii(p, end);
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(asciiEnd - p));
    p = asciiEnd;
    if (p < end) AppendUtf8(out, DecodeWindows1252(*p++));
  }
}

}  // namespace

TextEncoding DetectEncoding(std::string_view bytes) {
  // Valid UTF-8 cannot contain FF or FE, so testing for it first never hides a UTF-16 signature.
  // Windows-1252 comes last because every byte decodes in it.
  if (IsValidUtf8(bytes)) return TextEncoding::Utf8;
  if (StartsWith(bytes, 0xFF, 0xFE)) return TextEncoding::Utf16LE;
  if (StartsWith(bytes, 0xFE, 0xFF)) return TextEncoding::Utf16BE;
  return TextEncoding::Windows1252;
}

std::string DecodeToUtf8(std::string_view bytes) {
  return DecodeToUtf8(bytes, DetectEncoding(bytes));
}

std::string DecodeToUtf8(std::string_view bytes, TextEncoding encoding) {
  bytes.remove_prefix(SignatureSize(bytes, encoding));
  if (encoding == TextEncoding::Utf8) return std::string(bytes);
  std::string out;
  // With `last` true, a high surrogate or odd byte at the end becomes U+FFFD instead of being left
  // over, so the count taken needs no look.
  DecodePiece(bytes, encoding, true, out);
  return out;
}

TextEncoding EncodingBySignature(std::string_view firstBytes) {
  if (StartsWith(firstBytes, 0xFF, 0xFE)) return TextEncoding::Utf16LE;
  if (StartsWith(firstBytes, 0xFE, 0xFF)) return TextEncoding::Utf16BE;
  return TextEncoding::Utf8;
}

std::size_t SignatureSize(std::string_view firstBytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return firstBytes.starts_with(kUtf8Signature) ? kUtf8Signature.size() : 0;
    case TextEncoding::Utf16LE:
    // Answered without looking at the bytes: the caller must have seen the signature, as
    // DetectEncoding and EncodingBySignature do.
    case TextEncoding::Utf16BE: return 2;
    case TextEncoding::Windows1252: break;
  }
  return 0;
}

DecodedPiece DecodePiece(std::string_view bytes, TextEncoding encoding, bool last,
                         std::string& out) {
  switch (encoding) {
    case TextEncoding::Utf8: return DecodeUtf8Piece(bytes, last, out);
    case TextEncoding::Utf16LE: return DecodeUtf16Piece(bytes, true, last, out);
    case TextEncoding::Utf16BE: return DecodeUtf16Piece(bytes, false, last, out);
    case TextEncoding::Windows1252: break;
  }
  DecodeWindows1252Piece(bytes, out);
  return {bytes.size(), true};
}

DecodedPiece CheckUtf8Piece(std::string_view bytes, bool last) {
  const Byte* begin = BytesOf(bytes);
  const Byte* end = begin + bytes.size();
  const Byte* p = begin;
  bool valid = true;
  for (;;) {
    p = SkipAscii(p, end);
    if (p == end) break;
    const std::size_t length = MultiByteSequenceLength(p, end);
    if (length == 0) {
      // For "a" followed by E2 82, 1 byte is taken either way; the piece is valid when more may
      // follow and invalid when it is the last.
      valid = !last && IsCutShortSequence(p, end);
      break;
    }
    p += length;
  }
  return {static_cast<std::size_t>(p - begin), valid};
}

bool IsValidUtf8(std::string_view text) { return CheckUtf8Piece(text, true).valid; }

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) {
    ++pos;
    return kReplacementCharacter;
  }
  const Byte* p = BytesOf(text) + pos;
  if (*p < 0x80) {
    ++pos;
    return *p;
  }
  std::size_t length = MultiByteSequenceLength(p, BytesOf(text) + text.size());
  if (length == 0) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += length;
  return DecodeSequence(p, length);
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
    return;
  }
  if (IsSurrogate(codePoint) || codePoint > 0x10FFFF) codePoint = kReplacementCharacter;
  char bytes[4];
  std::size_t length;
  if (codePoint < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    length = 2;
  } else if (codePoint < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    length = 4;
  }
  // Each following byte takes six bits, highest first: U+20AC has the lead E2, then its middle six
  // bits 02 give 82 and its last six bits 2C give AC.
  for (std::size_t i = 1; i < length; ++i) {
    bytes[i] = static_cast<char>(0x80 | ((codePoint >> (6 * (length - 1 - i))) & 0x3F));
  }
  out.append(bytes, length);
}

std::optional<std::uint8_t> EncodeWindows1252(char32_t codePoint) {
  // U+0080 to U+009F go to the table, not straight through: U+0081 is found at index 1 and gives
  // byte 0x81, while U+0080 is not there and gives nothing, as byte 0x80 is the euro sign.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<std::uint8_t>(codePoint);
  }
  for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
    if (kWindows1252High[i] == codePoint) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

char32_t DecodeWindows1252(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kWindows1252High[byte - 0x80];
  return byte;
}

// Returns the first `c` at or after `pos_`, searching only when the remembered place is unset or
// already passed. A miss is stored as the text's size, which never falls behind `pos_`, so a
// character that is absent from the rest is not searched for again. `found` must be the field that
// belongs to `c`.
std::size_t LineReader::NextOf(char c, std::size_t& found) const noexcept {
  if (found == kNotSearched || found < pos_) {
    const void* hit = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
    found =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : text_.size();
  }
  return found;
}

std::string_view LineReader::NextLine() noexcept {
  const std::size_t start = pos_;
  if (start >= text_.size()) return {};
  // In "a\r\nb" the nearer end is the CR at 1; both bytes are passed and `pos_` becomes 3, so the
  // LF remembered at 2 is stale and the next call searches again.
  const std::size_t end = std::min(NextOf('\n', nextLf_), NextOf('\r', nextCr_));
  pos_ = end;
  if (pos_ < text_.size()) {
    const bool crLf = text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
    pos_ += crLf ? 2 : 1;
  }
  return text_.substr(start, end - start);
}

std::string PrintableText(std::string_view text) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string printable;
  printable.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and more pass unchanged, so UTF-8 characters stay whole; a tab becomes "\x09".
    if (byte >= 0x20 && byte != 0x7F) {
      printable += c;
    } else if (c == '\n') {
      printable += "\\n";
    } else {
      printable += "\\x";
      printable += kHexDigits[byte >> 4];
      printable += kHexDigits[byte & 0xF];
    }
  }
  return printable;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  // The sizes are compared first because std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace platform
