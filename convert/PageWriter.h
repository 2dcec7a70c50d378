// The page writer's stage: turns highlighted lines into the XHTML page, escaping the scene's
// own "&", "<" and ">", turning span marks into tags and encoding the text in Windows-1252.
// It writes into a sink and never touches a file itself.
#pragma once

#include <string>
#include <string_view>

#include "convert/ConversionPolicy.h"
#include "convert/LineBuffer.h"

namespace convert {

// Where the page writer puts the page, part after part in order: whole lines in Windows-1252,
// each ended by platform::kLineEnd.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Write(std::string_view pageLines) = 0;
};

// A sink that keeps the whole page.
class PageInMemory final : public PageSink {
 public:
  void Write(std::string_view pageLines) override { page.append(pageLines); }
  std::string page;
};

// Produces the page for the highlighted `lines` into `sink`, linking the stylesheet
// `styleHref` (no link line when it is empty). The page text of a large page is built on as
// many threads as `policy` gives.
void WritePage(const LineBuffer& lines, std::string_view styleHref, PageSink& sink,
               const ConversionPolicy& policy);

// Appends to `out` the page text of one highlighted line: "&", "<" and ">" of the scene
// escaped, span marks turned into tags, characters outside Windows-1252 as "&#N;".
void AppendPageLine(std::string& out, std::string_view highlightedLine);

}  // namespace convert
