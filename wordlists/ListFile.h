// What the keyword and the operator list share: reading a word-list file of the program
// folder, and the hash set that their lookups answer from.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace wordlists {

// The lines of the program folder's list file `name` (found whatever the letter case of its
// name), each unchanged, sorted ascending by character code. A missing file is first written
// by `writeDefaults` and then read back; when it is still missing after that, error 53.
std::vector<std::string> LoadListFile(std::string_view name, void (*writeDefaults)());

// Hashes a std::string and a std::string_view alike, so that a set of strings can be asked
// about a view without copying it.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>()(text);
  }
};

// A set of list entries, asked with .contains(std::string_view).
using WordSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// The entries of `list` as a set.
WordSet WordSetOf(const std::vector<std::string>& list);

}  // namespace wordlists
