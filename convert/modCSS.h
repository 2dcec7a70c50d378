// The default stylesheet, written into the program folder at start-up when it is missing.
#pragma once

#include <string_view>

namespace modCSS {

// The default stylesheet's file in the program folder, and the reference a page links by
// default.
inline constexpr std::string_view kStyleSheetFileName = "velmora.css";

// Writes the default "velmora.css" into the program folder, whole or not at all.
void CreateStyleSheet();

}  // namespace modCSS
