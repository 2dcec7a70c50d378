// The span marks with which the highlighter tells the page writer where a span opens or
// closes. Private to the conversion stages: outside convert/ only their tests, the test
// helpers and the fuzz targets see them.
//
// A span mark is a single byte from 0xF8 to 0xFF. Those bytes never occur in UTF-8, and the
// line buffer holds nothing but valid UTF-8, so scene text can never spell a span boundary:
// whatever the scene says, only the highlighter's own marks become tags.
#pragma once

#include <string_view>

namespace modConstants {

// The openers of the five span classes, and the one closer.
inline constexpr char kKeywordOpener = '\xF8';
inline constexpr char kCommentOpener = '\xF9';
inline constexpr char kStringOpener = '\xFA';
inline constexpr char kBraceOpener = '\xFB';
inline constexpr char kOperatorOpener = '\xFC';
inline constexpr char kCloser = '\xFF';

// True for any of the six span marks.
constexpr bool IsSpanMark(char c) {
  return c == kKeywordOpener || c == kCommentOpener || c == kStringOpener ||
         c == kBraceOpener || c == kOperatorOpener || c == kCloser;
}

// The opener of the span that a one-byte operator or brace gets outside strings and comments:
// "{" and "}" are braces.
constexpr char OpenerOfOperatorOrBrace(char byte) {
  return byte == '{' || byte == '}' ? kBraceOpener : kOperatorOpener;
}

// The page tag that a span mark stands for; empty for any other character.
constexpr std::string_view TagForMark(char mark) {
  switch (mark) {
    case kKeywordOpener: return "<strong class=\"POVkeyword\">";
    case kCommentOpener: return "<strong class=\"POVcomment\">";
    case kStringOpener: return "<strong class=\"POVstring\">";
    case kBraceOpener: return "<strong class=\"POVbrace\">";
    case kOperatorOpener: return "<strong class=\"POVoperator\">";
    case kCloser: return "</strong>";
    default: return {};
  }
}

}  // namespace modConstants
