// The line highlighter: rewrites every line of the buffer, in one pass with one character
// of lookahead, wrapping keywords, comments, strings, braces and operators in spans
// (written as the span marks of modConstants.h).
#pragma once

#include <string_view>

namespace modVELMORA {

// Rewrites every element of modFileIO::strLines in place. Open strings and block comments
// carry over from line to line; both start closed at every call.
void HighlightLines();

// True when `text` (one character, or the line end "\r\n") ends the word in front of it.
bool IsDelimiter(std::string_view text);

}  // namespace modVELMORA
