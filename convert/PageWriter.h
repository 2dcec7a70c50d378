// The page writer's stage: turns highlighted lines into the text of the XHTML page, escaping
// the scene's own "&", "<" and ">", turning span marks into tags and encoding the text in
// Windows-1252 with CR LF line ends. It builds text and never touches a file itself.
#pragma once

#include <string>
#include <string_view>

#include "convert/LineBuffer.h"

namespace convert {

// Appends the page's lines up to "<pre>", linking the stylesheet `styleHref` (no link line
// when it is empty).
void AppendPageHead(std::string& out, std::string_view styleHref);

// Appends the page lines of the highlighted `lines`, each ended by CR LF.
void AppendPageLines(std::string& out, const LineBuffer& highlighted);

// Appends the page's lines from "</pre>" on.
void AppendPageTail(std::string& out);

// Appends to `out` the page text of one highlighted line: "&", "<" and ">" of the scene
// escaped, span marks turned into tags, characters outside Windows-1252 as "&#N;".
void AppendPageLine(std::string& out, std::string_view highlightedLine);

}  // namespace convert
