#include "convert/PageWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <string>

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
constexpr std::string_view kTitleStart = "<title>";
constexpr std::string_view kTitleEnd = "</title>";
constexpr std::string_view kHeadEnd = "</head>";
constexpr std::string_view kBodyStart[] = {"<body>", "<pre>"};
constexpr std::string_view kAnchorStart = R"(<a class="line" id="L)";
constexpr std::string_view kAnchorMiddle = R"(" href="#L)";
constexpr std::string_view kAnchorEnd = R"("></a>)";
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

}  // namespace

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

char* page_text_detail::WriteCodePoint(std::string_view text, std::size_t& pos,
                                       char* dest) noexcept {
  const CodePointText codePoint = PageTextOf(platform::NextCodePoint(text, pos));
  return std::copy_n(codePoint.bytes.data(), codePoint.size, dest);
}

void AppendPageHead(std::string& out, std::string_view styleHref, std::string_view title) {
  AppendDocumentHead(out, styleHref, title);
  AppendLines(out, kBodyStart);
}

void AppendDocumentHead(std::string& out, std::string_view styleHref, std::string_view title,
                        std::string_view extraLine) {
  AppendLines(out, kPrologue);
  if (!extraLine.empty()) out.append(extraLine).append(platform::kLineEnd);
  if (!styleHref.empty()) {
    out.append(kLinkStart);
    AppendAttributeValue(out, styleHref);
    out.append(kLinkEnd);
    out.append(platform::kLineEnd);
  }
  out.append(kTitleStart);
  AppendEscapedText(out, title);
  out.append(kTitleEnd);
  out.append(platform::kLineEnd);
  out.append(kHeadEnd).append(platform::kLineEnd);
}

void AppendPageTail(std::string& out) { AppendLines(out, kEpilogue); }

// Appends `text` as page text, escaped as in an attribute value (so that it keeps to its
// line) and encoded for the page's code page; a byte that is no UTF-8 as U+FFFD.
void AppendEscapedText(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out.append(AttributeTextOf(text[pos++]));
    } else {
      AppendCodePoint(out, platform::NextCodePoint(text, pos));
    }
  }
}

void LineAnchors::Append(std::string& out, std::string_view pageText) {
  // A line end of page text is always CR LF: no other byte of it is a line feed.
  while (!pageText.empty()) {
    if (atLineStart_) AppendAnchor(out);
    const std::size_t lineFeed = pageText.find('\n');
    if (lineFeed == std::string_view::npos) {
      out.append(pageText);
      return;
    }
    out.append(pageText.substr(0, lineFeed + 1));
    pageText.remove_prefix(lineFeed + 1);
    atLineStart_ = true;
  }
}

void LineAnchors::AppendAnchor(std::string& out) {
  std::array<char, 20> digits;  // any 64-bit number
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), nextLine_);
  (void)error;  // the buffer holds any line number
  const std::string_view number(digits.data(), static_cast<std::size_t>(end - digits.data()));
  out.append(kAnchorStart).append(number).append(kAnchorMiddle).append(number).append(kAnchorEnd);
  ++nextLine_;
  atLineStart_ = false;
}

}  // namespace convert
