// The line highlighter: rewrites every line of a buffer, in one pass with one character
// of lookahead, wrapping keywords, comments, strings, braces and operators in spans
// (written as the span marks of modConstants.h).
#pragma once

#include <string_view>

#include "convert/ConversionPolicy.h"
#include "convert/LineBuffer.h"

namespace modVELMORA {

// The lines of `scene`, highlighted. Open strings and block comments carry over from line to
// line; both start closed. A large scene is done in parts on several threads, as `policy`
// says; the result is the same as line after line.
convert::LineBuffer Highlight(const convert::LineBuffer& scene,
                              const convert::ConversionPolicy& policy);

// Rewrites every element of modFileIO::strLines in place.
void HighlightLines(const convert::ConversionPolicy& policy);

// True when `text` (one character, or the line end "\r\n") ends the word in front of it.
bool IsDelimiter(std::string_view text);

}  // namespace modVELMORA
