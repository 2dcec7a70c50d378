// The operator list: loaded once at start-up from "Operators.txt" in the program folder
// (found whatever the case of its name; written as "operators.txt" when missing).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modOperators {

// The loader asks for this name (whatever its letter case); the writer creates
// kOperatorsFileName.
inline constexpr std::string_view kOperatorsLoadName = "Operators.txt";
inline constexpr std::string_view kOperatorsFileName = "operators.txt";

// The loaded list, sorted by character code. Filled by LoadOperators only, which also builds
// the index that IsOperator answers from.
extern std::vector<std::string> strOperators;

// Fills strOperators from the operator file, writing the default file first when it is
// missing, and sorts it.
void LoadOperators();

// Writes the default "operators.txt" into the program folder, whole or not at all.
void CreateOperatorsFile();

// True when `text` (one character, or the empty text) is an entry of strOperators.
bool IsOperator(std::string_view text);

}  // namespace modOperators
