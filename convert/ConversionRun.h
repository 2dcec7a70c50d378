// A conversion run: the scene streamed through the three stages a window of lines at a time
// (read, highlight, page text) and written to the page in order, with several windows in
// flight on worker threads as the policy says. Memory follows the window, not the scene.
#pragma once

#include <string>

#include "convert/ConversionPolicy.h"

namespace convert {

// Converts the scene `strSource` into the page `strTarget`, linking the stylesheet
// `strStyle` (no link line when it is empty). The page is written whole or not at all:
// on any failure an earlier page stays as it was. Raises the error of the stage that fails.
void ConvertScene(const std::string& strSource, const std::string& strTarget,
                  const std::string& strStyle, const ConversionPolicy& policy);

}  // namespace convert
