// The operator list's file: "Operators.txt" in the program folder, loaded into the program's
// word lists at start-up (found whatever the case of its name; written as "operators.txt" when
// missing).
#pragma once

#include <string_view>

#include "wordlists/WordLists.h"

namespace modOperators {

// The loader asks for this name (whatever its letter case); the writer creates
// kOperatorsFileName.
inline constexpr std::string_view kOperatorsLoadName = "Operators.txt";
inline constexpr std::string_view kOperatorsFileName = "operators.txt";

// Fills the operator list of `lists` from the operator file, writing the default file first
// when it is missing, and sorts it. On a failure `lists` stays as it was.
void LoadOperators(wordlists::WordLists& lists);

// Writes the default "operators.txt" into the program folder, whole or not at all.
void CreateOperatorsFile();

}  // namespace modOperators
