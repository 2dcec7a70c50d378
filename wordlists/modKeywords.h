// The keyword list's file: "keywords.txt" in the program folder, loaded into the program's
// word lists at start-up (written with its defaults when missing).
#pragma once

#include <string_view>

#include "wordlists/WordLists.h"

namespace modKeywords {

// The keyword list's file in the program folder.
inline constexpr std::string_view kKeywordsFileName = "keywords.txt";

// Fills the keyword list of `lists` from the program folder's "keywords.txt", writing the
// default file first when it is missing, and sorts it. On a failure `lists` stays as it was.
void LoadKeywords(wordlists::WordLists& lists);

// Writes the default "keywords.txt" into the program folder, whole or not at all.
void CreateKeywordsFile();

}  // namespace modKeywords
