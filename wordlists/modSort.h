// Sorting string arrays by character code, as the list loaders need them.
#pragma once

#include <string>
#include <vector>

namespace modSort {

// Sorts `items` in place, ascending or descending, by character code (code point order),
// letter case significant unless `ignoreCase` is set.
void SortArray(std::vector<std::string>& items, bool ascending, bool ignoreCase);

// Exchanges the contents of `a` and `b`.
void SwapItems(std::string& a, std::string& b);

}  // namespace modSort
