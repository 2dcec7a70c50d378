// Names and marks shared by the conversion stages: the program folder's file names, and
// the span marks with which the highlighter tells the page writer where a span opens or
// closes.
//
// A span mark is a single byte from 0xF8 to 0xFF. Those bytes never occur in UTF-8, and the
// line buffer holds nothing but valid UTF-8, so scene text can never spell a span boundary:
// whatever the scene says, only the highlighter's own marks become tags.
#pragma once

#include <string_view>

namespace modConstants {

inline constexpr std::string_view kKeywordsFileName = "keywords.txt";
// The operator loader asks for this name; the operator writer creates kOperatorsFileName.
inline constexpr std::string_view kOperatorsLoadName = "Operators.txt";
inline constexpr std::string_view kOperatorsFileName = "operators.txt";
inline constexpr std::string_view kStyleSheetFileName = "velmora.css";
inline constexpr std::string_view kSampleSceneFileName = "velmora.pov";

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
