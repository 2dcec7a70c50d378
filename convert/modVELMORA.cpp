#include "convert/modVELMORA.h"

// Placeholder until the highlighter lands: lines stay as they are.
namespace modVELMORA {
void HighlightLines() {}
bool IsDelimiter(std::string_view) { return false; }
}  // namespace modVELMORA
