// The line buffer and the two file stages of a conversion: the scene reader, which fills
// strLines, and the page writer, which turns the highlighted lines into an XHTML page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystemObject.h"

namespace modFileIO {

// One element per line of the scene, without line end and trailing spaces; after the
// highlighter, the same lines with span marks (modConstants.h) in them.
extern std::vector<std::string> strLines;

// Replaces strLines by the lines of the scene file at `strSourcePath`, read through
// modMain::objFSO. Raises the file's error (53 for a missing file or a folder, ...) and then
// leaves strLines empty, so no page is ever written from a partly read buffer.
void ReadSourceFile(std::string strSourcePath);

// Replaces strLines by the lines of `stream`, trailing U+0020 removed.
void ReadLines(platform::TextStream& stream);

// Writes strLines as the page `strTargetPath`, whole or not at all, linking the stylesheet
// `strStyleHref` (no link line when it is empty).
void WriteHTMLFile(std::string strTargetPath, std::string strStyleHref);

// Where the page writer puts the page: each line's Windows-1252 bytes are appended to
// Text(), then EndLine() ends the line. The writer builds the text in place, with no copy.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual std::string& Text() = 0;
  virtual void EndLine() = 0;
};

// A sink that keeps the whole page, each line ended by CR LF.
class PageInMemory final : public PageSink {
 public:
  std::string& Text() override { return page; }
  void EndLine() override { page.append("\r\n"); }
  std::string page;
};

// Produces the page for `lines` into `sink`.
void WritePage(const std::vector<std::string>& lines, std::string_view styleHref, PageSink& sink);

// Appends to `out` the page text of one highlighted line: "&", "<" and ">" of the scene
// escaped, span marks turned into tags, characters outside Windows-1252 as "&#N;".
void AppendPageLine(std::string& out, std::string_view highlightedLine);

}  // namespace modFileIO
