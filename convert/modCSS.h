// The program folder's stylesheets, each written at start-up when it is missing: the default
// one that pages link unless told otherwise, and the one that a site's pages link.
#pragma once

#include <string_view>

namespace modCSS {

// The default stylesheet's file in the program folder, and the reference a page links by
// default.
inline constexpr std::string_view kStyleSheetFileName = "velmora.css";

// The site stylesheet's file in the program folder, and at the root of a site.
inline constexpr std::string_view kSiteStyleSheetFileName = "velmora-site.css";

// Writes the default "velmora.css" into the program folder, whole or not at all.
void CreateStyleSheet();

// Writes "velmora-site.css" into the program folder, whole or not at all.
void CreateSiteStyleSheet();

}  // namespace modCSS
