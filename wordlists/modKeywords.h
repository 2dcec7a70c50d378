// The keyword list: loaded once at start-up from "keywords.txt" in the program folder
// (written with its defaults when missing), and asked by the highlighter for every word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modKeywords {

// The loaded list, sorted by character code. Filled by LoadKeywords only, which also builds
// the index that IsKeyword answers from.
extern std::vector<std::string> strKeywords;

// Fills strKeywords from the program folder's "keywords.txt", writing the default file
// first when it is missing, and sorts it.
void LoadKeywords();

// Writes the default "keywords.txt" into the program folder, whole or not at all.
void CreateKeywordsFile();

// True when `word` is an entry of strKeywords (exact, case-sensitive; "" never is).
bool IsKeyword(std::string_view word);

}  // namespace modKeywords
