// The page writer's stage: turns highlighted lines into the text of the XHTML page, escaping
// the scene's own "&", "<" and ">", turning span marks into tags and encoding the text in
// Windows-1252 with CR LF line ends. It builds text and never touches a file itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/LineBuffer.h"

namespace convert {

// Appends the page's lines up to "<pre>", linking the stylesheet `styleHref` (no link line
// when it is empty; "&", "<", ">", '"' and line ends escaped in it, control bytes, DEL, bytes
// that are no UTF-8 and leading and trailing spaces percent-encoded).
void AppendPageHead(std::string& out, std::string_view styleHref);

// The most page text the lines of `highlighted` can make: the room WritePageLines needs.
std::size_t PageTextBound(const LineBuffer& highlighted);

// Writes at `dest` the page lines of `highlighted`, each ended by CR LF, and answers where
// they end. Written in one pass into room that need not be cleared first.
char* WritePageLines(const LineBuffer& highlighted, char* dest);

// Appends the page's lines from "</pre>" on.
void AppendPageTail(std::string& out);

// Appends to `out` the page text of one highlighted line: "&", "<" and ">" of the scene
// escaped, span marks turned into tags, characters outside Windows-1252 as "&#N;".
void AppendPageLine(std::string& out, std::string_view highlightedLine);

}  // namespace convert
