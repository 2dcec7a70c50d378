// The two file stages of a conversion: the scene reader, which fills strLines from the scene
// file, and the page file that the page writer (PageWriter.h) fills from it.
#pragma once

#include <string>

#include "convert/ConversionPolicy.h"
#include "convert/LineBuffer.h"
#include "platform/FileSystemObject.h"

namespace modFileIO {

// One element per line of the scene, without line end and trailing spaces; after the
// highlighter, the same lines with span marks (modConstants.h) in them.
extern convert::LineBuffer strLines;

// The lines of `stream`, trailing U+0020 removed.
convert::LineBuffer ReadLines(platform::TextStream& stream);

// Replaces strLines by the lines of the scene file at `strSourcePath`. Raises the file's
// error (53 for a missing file or a folder, ...) and then leaves strLines empty, so no page
// is ever written from a partly read buffer.
void ReadSourceFile(std::string strSourcePath);

// Writes strLines as the page `strTargetPath`, whole or not at all, linking the stylesheet
// `strStyleHref` (no link line when it is empty).
void WriteHTMLFile(std::string strTargetPath, std::string strStyleHref,
                   const convert::ConversionPolicy& policy);

}  // namespace modFileIO
