// Sorting string arrays by character code, as the list loaders need them. Character code
// means code point order, which for UTF-8 text is the order of its bytes.
#pragma once

#include <string>
#include <vector>

namespace modSort {

// Sorts `items` in place, ascending or descending, letter case significant. With
// `ignoreCase` the entries compare as lower-cased copies (ASCII and the other letters of
// Windows-1252), and entries that differ only in case end in the order of the classic
// exchange sort: "b", "A", "a", "B" gives "A", "a", "b", "B".
void SortArray(std::vector<std::string>& items, bool ascending, bool ignoreCase);

// Exchanges the contents of `a` and `b`.
void SwapItems(std::string& a, std::string& b);

}  // namespace modSort
