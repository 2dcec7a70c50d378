#include "convert/PageWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "convert/modConstants.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"  // kLineEnd

namespace convert {
namespace {

constexpr std::string_view kPrologue[] = {
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN")",
    R"("http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)",
    "<html>",
    "<head>",
    R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)",
};
constexpr std::string_view kLinkStart = R"(<link rel="stylesheet" href=")";
constexpr std::string_view kLinkEnd = R"(" type="text/css">)";
constexpr std::string_view kHeadEnd[] = {"<title>Title</title>", "</head>", "<body>", "<pre>"};
constexpr std::string_view kEpilogue[] = {"</pre>", "</body>", "</html>"};

// The page text of a character beyond ASCII: its Windows-1252 byte, or "&#N;" for one the
// code page lacks.
struct CodePointText {
  std::array<char, 12> bytes;  // "&#1114111;" at most
  std::size_t size;
};

CodePointText PageTextOf(char32_t codePoint) {
  CodePointText text{};
  if (auto byte = platform::EncodeWindows1252(codePoint)) {
    text.bytes[0] = static_cast<char>(*byte);
    text.size = 1;
    return text;
  }
  auto [end, error] = std::to_chars(text.bytes.data() + 2, text.bytes.data() + text.bytes.size(),
                                    static_cast<std::uint32_t>(codePoint));
  (void)error;  // the buffer holds any code point
  text.bytes[0] = '&';
  text.bytes[1] = '#';
  *end++ = ';';
  text.size = static_cast<std::size_t>(end - text.bytes.data());
  return text;
}

void AppendCodePoint(std::string& out, char32_t codePoint) {
  CodePointText text = PageTextOf(codePoint);
  out.append(text.bytes.data(), text.size);
}

// What each byte of a highlighted line becomes in the page: itself, an entity, or a tag.
// Every entry is padded to a fixed width so that it is copied in one fixed-size move; size 0
// marks the bytes of a character beyond ASCII, which is decoded and encoded instead.
constexpr std::size_t kPageTextWidth = 32;
struct PageByte {
  std::array<char, kPageTextWidth> text;
  std::size_t size;
};

constexpr std::array<PageByte, 256> kPageBytes = [] {
  std::array<PageByte, 256> table{};
  auto set = [&table](std::size_t b, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) table[b].text[i] = text[i];
    table[b].size = text.size();
  };
  for (std::size_t b = 0; b < 0x80; ++b) {
    table[b].text[0] = static_cast<char>(b);
    table[b].size = 1;
  }
  for (std::size_t b = 0x80; b < 0x100; ++b) set(b, modConstants::TagForMark(static_cast<char>(b)));
  set('&', "&amp;");
  set('<', "&lt;");
  set('>', "&gt;");
  return table;
}();

// The bytes that stand for themselves in the page; kept apart from the page texts so that the
// copy of plain text reads a small table.
constexpr std::array<bool, 256> kPlainPageBytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 0x80; ++b) table[b] = kPageBytes[b].size == 1;
  return table;
}();

// The sizes of kPageBytes in a small table of their own, for the sizing pass.
constexpr std::array<std::uint8_t, 256> kPageSizes = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = static_cast<std::uint8_t>(kPageBytes[b].size);
  }
  return table;
}();

// Decodes the character beyond ASCII at `pos` and steps past it. A copy of the position is
// handed to the decoder so that the callers' loop index can stay in a register.
CodePointText NextCodePointText(std::string_view line, std::size_t& pos) {
  std::size_t next = pos;
  CodePointText text = PageTextOf(platform::NextCodePoint(line, next));
  pos = next;
  return text;
}

// The size of the page text of `highlightedLine`.
std::size_t PageLineSize(std::string_view highlightedLine) {
  std::size_t size = 0;
  for (std::size_t pos = 0; pos < highlightedLine.size();) {
    if (std::size_t byteSize = kPageSizes[static_cast<unsigned char>(highlightedLine[pos])]) {
      size += byteSize;
      ++pos;
    } else {
      size += NextCodePointText(highlightedLine, pos).size;
    }
  }
  return size;
}

// The page text of an ASCII character inside a quoted attribute value: a browser reads back
// exactly the character, which can neither end the value nor break the page's line.
std::string_view AttributeTextOf(const char& c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    default: return std::string_view(&c, 1);
  }
}

// True for the bytes of a reference that a browser would take otherwise than typed: the
// control bytes (but the line ends, which the attribute escapes) and DEL.
bool IsControlByte(unsigned char byte) {
  return (byte < 0x20 && byte != '\r' && byte != '\n') || byte == 0x7F;
}

// Appends `byte` as "%XX", which a browser resolves to the same byte.
void AppendPercentEncoded(std::string& out, unsigned char byte) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// Appends the character beyond ASCII at `pos` as page text, or the byte there percent-encoded
// when it begins no UTF-8 character, and steps past it.
void AppendReferenceCharacter(std::string& out, std::string_view text, std::size_t& pos) {
  std::size_t next = pos;
  const char32_t codePoint = platform::NextCodePoint(text, next);
  // Such a character takes two bytes at least: a single byte taken is one that is no UTF-8.
  if (next == pos + 1) {
    AppendPercentEncoded(out, static_cast<unsigned char>(text[pos]));
  } else {
    AppendCodePoint(out, codePoint);
  }
  pos = next;
}

// The style reference goes into the page as typed: escaped for its attribute value, encoded
// for the page's code page, and percent-encoded where a browser would drop or change a byte
// (its leading and trailing spaces among them), so that it requests exactly what was typed.
void AppendAttributeValue(std::string& out, std::string_view text) {
  const std::size_t innerStart = std::min(text.find_first_not_of(' '), text.size());
  const std::size_t innerEnd = innerStart == text.size() ? 0 : text.find_last_not_of(' ') + 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    const bool outerSpace = byte == ' ' && (pos < innerStart || pos >= innerEnd);
    if (outerSpace || IsControlByte(byte)) {
      AppendPercentEncoded(out, byte);
      ++pos;
    } else if (byte < 0x80) {
      out.append(AttributeTextOf(text[pos++]));
    } else {
      AppendReferenceCharacter(out, text, pos);
    }
  }
}

void AppendLines(std::string& out, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    out.append(line);
    out.append(platform::kLineEnd);
  }
}

// The most page text one byte of a highlighted line can make: a span mark's tag. A character
// beyond ASCII makes at most "&#1114111;", ten bytes for its four.
constexpr std::size_t kMostPageTextPerByte = [] {
  std::size_t most = 0;
  for (const PageByte& entry : kPageBytes) most = std::max(most, entry.size);
  return most;
}();

// Writes the page text of `highlightedLine` at `dest`, which has room for PageLineSize of it
// and one padded entry more, and answers where it ends.
char* WritePageLine(char* dest, std::string_view highlightedLine) {
  for (std::size_t pos = 0; pos < highlightedLine.size();) {
    const unsigned char byte = static_cast<unsigned char>(highlightedLine[pos]);
    if (kPlainPageBytes[byte]) {
      *dest++ = static_cast<char>(byte);
      ++pos;
      continue;
    }
    const PageByte& entry = kPageBytes[byte];
    if (entry.size != 0) {
      std::memcpy(dest, entry.text.data(), kPageTextWidth);
      dest += entry.size;
      ++pos;
    } else {
      CodePointText text = NextCodePointText(highlightedLine, pos);
      std::memcpy(dest, text.bytes.data(), text.bytes.size());
      dest += text.size;
    }
  }
  return dest;
}

}  // namespace

void AppendPageLine(std::string& out, std::string_view highlightedLine) {
  const std::size_t start = out.size();
  // Room for one padded entry past the end, so that every entry is copied whole.
  out.resize(start + PageLineSize(highlightedLine) + kPageTextWidth);
  char* end = WritePageLine(out.data() + start, highlightedLine);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendPageHead(std::string& out, std::string_view styleHref) {
  AppendLines(out, kPrologue);
  if (!styleHref.empty()) {
    out.append(kLinkStart);
    AppendAttributeValue(out, styleHref);
    out.append(kLinkEnd);
    out.append(platform::kLineEnd);
  }
  AppendLines(out, kHeadEnd);
}

std::size_t PageTextBound(const LineBuffer& highlighted) {
  std::size_t bytes = 0;
  for (std::string_view line : highlighted) bytes += line.size();
  return bytes * kMostPageTextPerByte + highlighted.size() * platform::kLineEnd.size() +
         kPageTextWidth;
}

char* WritePageLines(const LineBuffer& highlighted, char* dest) {
  for (std::string_view line : highlighted) {
    dest = WritePageLine(dest, line);
    dest = std::copy(platform::kLineEnd.begin(), platform::kLineEnd.end(), dest);
  }
  return dest;
}

void AppendPageTail(std::string& out) { AppendLines(out, kEpilogue); }

}  // namespace convert
