// Turning the bytes of a text file into lines of Unicode text, and Unicode text into
// Windows-1252 bytes. Inside the program all text is UTF-8; one character is one code point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// The UTF-8 signature that may open a UTF-8 file; it is not part of the text.
inline constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// Which encoding the bytes of a whole file are in: UTF-8 when they are valid UTF-8
// (strict: no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut short);
// UTF-16 when they start with its signature; otherwise Windows-1252.
TextEncoding DetectEncoding(std::string_view bytes);

// The bytes of a whole file as UTF-8 text: the signature dropped, line ends left as they are.
// Unpaired UTF-16 surrogates and a dangling odd byte become U+FFFD.
std::string DecodeToUtf8(std::string_view bytes);
// The same for bytes already known to be in `encoding` (as DetectEncoding answered).
std::string DecodeToUtf8(std::string_view bytes, TextEncoding encoding);

// For a file read piece by piece: the encoding its first bytes announce by a signature, UTF-16
// or else UTF-8 (which the rest of the file may still prove wrong: then it is Windows-1252),
// and the size of that signature at the start of `firstBytes`.
TextEncoding EncodingBySignature(std::string_view firstBytes);
std::size_t SignatureSize(std::string_view firstBytes, TextEncoding encoding);

// What DecodePiece did with a piece of a file.
struct DecodedPiece {
  std::size_t taken;  // the bytes decoded; the rest begins a character that the next piece ends
  bool valid;         // false at the first byte that is not UTF-8, for TextEncoding::Utf8
};

// Decodes the whole characters of `bytes`, the next piece of a file in `encoding` (its
// signature already passed), appending their UTF-8 to `out`, as DecodeToUtf8 decodes a whole
// file. A character cut short at the end is left for the next piece, unless `last` says that
// none follows. For UTF-8, decoding stops at the first byte that is not valid.
DecodedPiece DecodePiece(std::string_view bytes, TextEncoding encoding, bool last,
                         std::string& out);
// What DecodePiece would do with `bytes` for TextEncoding::Utf8, without the text.
DecodedPiece CheckUtf8Piece(std::string_view bytes, bool last);

// True when `text` is valid UTF-8 by the strict rule above.
bool IsValidUtf8(std::string_view text);

// True for a byte inside a UTF-8 character: one that starts none.
constexpr bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Decodes the code point starting at `text[pos]` of valid UTF-8 text and moves `pos` past it.
// A byte that starts no valid sequence reads as U+FFFD and is skipped alone.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `codePoint` to `out`; U+FFFD for a surrogate or past U+10FFFF.
void AppendUtf8(std::string& out, char32_t codePoint);

// The Windows-1252 byte for `codePoint`, or nothing when the code page cannot represent it.
// The five bytes the code page leaves undefined stand for U+0081, U+008D, U+008F, U+0090
// and U+009D, so that every byte decodes and encodes back to itself.
std::optional<std::uint8_t> EncodeWindows1252(char32_t codePoint);

// The code point that the Windows-1252 byte `byte` stands for.
char32_t DecodeWindows1252(std::uint8_t byte);

// True when `a` and `b` differ at most in the letter case of ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Splits UTF-8 text into lines, one at a time. CR LF, a lone LF and a lone CR each end a
// line; a line end at the very end starts no further line. The text must outlive the reader.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // Goes on where `reader` stands, over `text`: the same text moved to another address.
  LineReader(std::string_view text, const LineReader& reader) : LineReader(reader) {
    text_ = text;
  }
  bool AtEnd() const noexcept { return pos_ >= text_.size(); }
  // The next line without its line end; empty text once AtEnd().
  std::string_view NextLine() noexcept;

 private:
  static constexpr std::size_t kNotSearched = static_cast<std::size_t>(-1);
  std::size_t NextOf(char c, std::size_t& found) const noexcept;

  std::string_view text_;
  std::size_t pos_ = 0;
  // Where the next LF and the next CR were found: a file with only one kind of line end
  // would otherwise be searched to its end for the other kind at every line.
  std::size_t nextLf_ = kNotSearched;
  std::size_t nextCr_ = kNotSearched;
};

// `text` fit to be shown on one line: its control characters (U+0000 to U+001F and U+007F)
// written as "\n" for a newline and "\xHH" for the others. A backslash stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace platform
