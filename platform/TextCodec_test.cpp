#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::TextEncoding;
using namespace std::literals;

// Bytes shown as hex, so that a failing case names its input readably.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char b : bytes) {
    if (!shown.empty()) shown += ' ';
    shown += kDigits[b >> 4];
    shown += kDigits[b & 0xF];
  }
  return shown;
}

// A code point as a number gtest can print.
std::uint32_t U(char32_t codePoint) { return codePoint; }

const char* NameOf(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE: return "UTF-16 LE";
    case TextEncoding::Utf16BE: return "UTF-16 BE";
    case TextEncoding::Windows1252: return "Windows-1252";
  }
  return "?";
}

TEST(TextCodecTest, AcceptsOnlyStrictUtf8) {
  const std::string_view valid[] = {
      "",
      "plain ASCII text that is longer than one eight-byte word",
      "\xC2\x80",          // U+0080, the smallest two-byte form
      "\xDF\xBF",          // U+07FF
      "\xE0\xA0\x80",      // U+0800, the smallest three-byte form
      "\xED\x9F\xBF",      // U+D7FF, just below the surrogates
      "\xEE\x80\x80",      // U+E000, just above them
      "\xEF\xBF\xBF",      // U+FFFF
      "\xF0\x90\x80\x80",  // U+10000, the smallest four-byte form
      "\xF4\x8F\xBF\xBF",  // U+10FFFF, the last code point
      "\xEF\xBB\xBFxyz",   // a signature is valid text
      "sphere \xE2\x86\x92 caf\xC3\xA9 \xF0\x9F\x98\x80",
  };
  for (std::string_view text : valid) EXPECT_TRUE(platform::IsValidUtf8(text)) << Hex(text);

  const std::string_view invalid[] = {
      "\x80",  // a continuation byte alone
      "\xBF",
      "\xC0\x80",      // overlong U+0000
      "\xC1\xBF",      // overlong U+007F
      "\xE0\x80\x80",  // overlong three-byte forms
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\x80",  // overlong four-byte forms
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",              // U+D800
      "\xED\xBF\xBF",              // U+DFFF
      "\xED\xA0\xBD\xED\xB8\x80",  // a surrogate pair spelled in UTF-8
      "\xF4\x90\x80\x80",          // U+110000
      "\xF5\x80\x80\x80",          // lead bytes that can never occur
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
      "\xC3",  // truncated at the very end
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xE2\x82z",     // truncated before more text
      "\xC3\xA9\xA9",  // one continuation byte too many
      "caf\xE9",       // Windows-1252 text
  };
  for (std::string_view text : invalid) EXPECT_FALSE(platform::IsValidUtf8(text)) << Hex(text);
}

TEST(TextCodecTest, FindsABadByteAtAnyOffsetInLongAsciiText) {
  // The ASCII scan works a word or a round of 64 bytes at a time; a bad byte must be seen
  // wherever it falls, in a text shorter than a round or of several.
  for (std::size_t size : {40, 64, 100, 200}) {
    for (std::size_t offset = 0; offset < size; ++offset) {
      std::string text(size, 'a');
      text[offset] = '\xE9';
      EXPECT_FALSE(platform::IsValidUtf8(text)) << "offset " << offset << " of " << size;
      EXPECT_EQ(platform::DetectEncoding(text), TextEncoding::Windows1252)
          << "offset " << offset << " of " << size;
      text.replace(offset, 1, "\xC3\xA9");
      EXPECT_TRUE(platform::IsValidUtf8(text)) << "offset " << offset << " of " << size;
    }
  }
}

TEST(TextCodecTest, DetectsTheEncodingAndDecodesTheWholeFile) {
  const struct {
    std::string_view bytes;
    TextEncoding encoding;
    std::string_view text;
  } cases[] = {
      {"", TextEncoding::Utf8, ""},
      {"\xEF\xBB\xBF", TextEncoding::Utf8, ""},
      {"\xEF\xBB\xBFx\r\ny", TextEncoding::Utf8, "x\r\ny"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", TextEncoding::Utf8, "\xEF\xBB\xBF"},  // only one is skipped
      {"caf\xC3\xA9\n", TextEncoding::Utf8, "caf\xC3\xA9\n"},
      {"a\0b"sv, TextEncoding::Utf8, "a\0b"sv},
      // Not valid UTF-8 as a whole: every byte is one Windows-1252 character, signature too.
      {"caf\xE9", TextEncoding::Windows1252, "caf\xC3\xA9"},
      {"\x80 \x9F", TextEncoding::Windows1252, "\xE2\x82\xAC \xC5\xB8"},
      {"\xEF\xBB\xBF\xE9", TextEncoding::Windows1252, "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9"},
      {"\xC3\xA9\xE9", TextEncoding::Windows1252, "\xC3\x83\xC2\xA9\xC3\xA9"},
      {"\xFF", TextEncoding::Windows1252, "\xC3\xBF"},
      {"\xFE\xFE", TextEncoding::Windows1252, "\xC3\xBE\xC3\xBE"},
      // UTF-16 by its signature, which is dropped.
      {"\xFF\xFE", TextEncoding::Utf16LE, ""},
      {"\xFF\xFEZ\0\xE9\0"sv, TextEncoding::Utf16LE, "Z\xC3\xA9"},
      {"\xFF\xFEx\0\r\0\n\0"sv, TextEncoding::Utf16LE, "x\r\n"},
      {"\xFF\xFE\x3D\xD8\x00\xDE"sv, TextEncoding::Utf16LE, "\xF0\x9F\x98\x80"},  // a pair
      {"\xFF\xFE\x3D\xD8", TextEncoding::Utf16LE, "\xEF\xBF\xBD"},  // high surrogate at the end
      {"\xFF\xFE\x3D\xD8Z\0"sv, TextEncoding::Utf16LE, "\xEF\xBF\xBDZ"},
      {"\xFF\xFE\x00\xDEZ\0"sv, TextEncoding::Utf16LE, "\xEF\xBF\xBDZ"},
      {"\xFF\xFE\x00\xDE\x3D\xD8"sv, TextEncoding::Utf16LE,
       "\xEF\xBF\xBD\xEF\xBF\xBD"},                                // low before high is no pair
      {"\xFF\xFEZ\0Y"sv, TextEncoding::Utf16LE, "Z\xEF\xBF\xBD"},  // a dangling odd byte
      {"\xFE\xFF\0A\x20\xAC"sv, TextEncoding::Utf16BE, "A\xE2\x82\xAC"},
      {"\xFE\xFF\xD8\x3D\xDE\x00"sv, TextEncoding::Utf16BE, "\xF0\x9F\x98\x80"},
      {"\xFE\xFF\xDB\xFF\xDF\xFF", TextEncoding::Utf16BE, "\xF4\x8F\xBF\xBF"},
      {"\xFE\xFF\0"sv, TextEncoding::Utf16BE, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameOf(platform::DetectEncoding(c.bytes)), std::string(NameOf(c.encoding)))
        << Hex(c.bytes);
    EXPECT_EQ(Hex(platform::DecodeToUtf8(c.bytes)), Hex(c.text)) << Hex(c.bytes);
  }
}

TEST(TextCodecTest, EveryWindows1252ByteRoundTrips) {
  for (int value = 0; value < 256; ++value) {
    auto byte = static_cast<std::uint8_t>(value);
    char32_t codePoint = platform::DecodeWindows1252(byte);
    EXPECT_EQ(platform::EncodeWindows1252(codePoint), byte) << "byte " << value;
  }
  // The same through whole-file decoding and back, character by character.
  std::string allBytes;
  for (int value = 0; value < 256; ++value) allBytes += static_cast<char>(value);
  std::string text = platform::DecodeToUtf8(allBytes);
  std::string encoded;
  for (std::size_t pos = 0; pos < text.size();) {
    encoded += static_cast<char>(*platform::EncodeWindows1252(platform::NextCodePoint(text, pos)));
  }
  EXPECT_EQ(Hex(encoded), Hex(allBytes));
}

TEST(TextCodecTest, Windows1252MapsItsSpecialBytes) {
  const struct {
    std::uint8_t byte;
    char32_t codePoint;
  } cases[] = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
      {0x9D, 0x009D}, {0x92, 0x2019}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xFF, 0x00FF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U(platform::DecodeWindows1252(c.byte)), U(c.codePoint)) << int(c.byte);
  }
  // Code points the code page has no byte for.
  const char32_t unrepresentable[] = {0x0080, 0x0082, 0x009F, 0x0100, 0x2192, 0xFFFD, 0x1F600};
  for (char32_t codePoint : unrepresentable) {
    EXPECT_FALSE(platform::EncodeWindows1252(codePoint).has_value()) << std::hex << U(codePoint);
  }
}

TEST(TextCodecTest, CodePointsRoundTripThroughUtf8) {
  const struct {
    char32_t codePoint;
    std::string_view utf8;
  } cases[] = {
      {0x00, "\0"sv},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    platform::AppendUtf8(out, c.codePoint);
    EXPECT_EQ(Hex(out), Hex(std::string("x").append(c.utf8))) << std::hex << U(c.codePoint);
    std::size_t pos = 1;
    EXPECT_EQ(U(platform::NextCodePoint(out, pos)), U(c.codePoint)) << std::hex << U(c.codePoint);
    EXPECT_EQ(pos, out.size()) << std::hex << U(c.codePoint);
  }
}

TEST(TextCodecTest, NoInvalidUtf8IsEverProducedOrOverread) {
  for (char32_t codePoint : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    platform::AppendUtf8(out, codePoint);
    EXPECT_EQ(Hex(out), "EF BF BD") << std::hex << U(codePoint);
  }
  // A stray byte reads as U+FFFD and is skipped alone, so the next character still reads.
  const std::string_view text = "\xE2\x82Z";
  std::size_t pos = 0;
  EXPECT_EQ(U(platform::NextCodePoint(text, pos)), 0xFFFDu);
  EXPECT_EQ(pos, 1u);
  pos = 2;
  EXPECT_EQ(U(platform::NextCodePoint(text, pos)), U('Z'));
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  platform::LineReader reader(text);
  while (!reader.AtEnd()) lines.emplace_back(reader.NextLine());
  EXPECT_EQ(reader.NextLine(), "");  // nothing more once at the end
  return lines;
}

TEST(TextCodecTest, SplitsLinesAtEveryKindOfLineEnd) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string_view text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"\r\n", {""}},
      {"\n", {""}},
      {"\r", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\r\n", {"", ""}},
      {"\n\r", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\xC3\xA9\rx\n", {"\xC3\xA9", "x"}},
      {"a\0b\n"sv, {"a\0b"s}},
  };
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << Hex(c.text);
}

}  // namespace
