// The default stylesheet, written into the program folder at start-up when it is missing.
#pragma once

namespace modCSS {

// Writes the default "velmora.css" into the program folder, whole or not at all.
void CreateStyleSheet();

}  // namespace modCSS
