// The line highlighter: rewrites lines, in one pass with one character of lookahead,
// wrapping keywords, comments, strings, braces and operators in spans (written as the span
// marks of modConstants.h).
#pragma once

#include <string_view>

#include "convert/LineBuffer.h"

namespace modVELMORA {

// What is open at the end of a line and runs on into the next: a string, a block comment.
struct OpenSpans {
  bool blnInString = false;
  bool blnInBlockComment = false;
  bool operator==(const OpenSpans&) const = default;
};

// Appends to `highlighted` the lines of `scene`, highlighted with what `open` says is open
// at the start of the first; answers what is open after the last. A scene highlighted in
// pieces, each from what the piece before left open, comes out as in one.
OpenSpans HighlightLines(const convert::LineBuffer& scene, OpenSpans open,
                         convert::LineBuffer& highlighted);

// True when `text` (one character, or the line end "\r\n") ends the word in front of it.
bool IsDelimiter(std::string_view text);

}  // namespace modVELMORA
