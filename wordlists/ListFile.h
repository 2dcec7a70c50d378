// What the keyword and the operator list share: reading a word-list file of the program
// folder, and the table of entries that their lookups answer from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wordlists {

// The lines of the program folder's list file `name` (found whatever the letter case of its
// name), each unchanged, sorted ascending by character code. A missing file is first written
// by `writeDefaults` and then read back; when it is still missing after that, error 53.
std::vector<std::string> LoadListFile(std::string_view name, void (*writeDefaults)());

// A set of list entries, asked whether it holds a text. It holds no copy of any entry but
// points to those of the list it was made from, which must outlive it unchanged: made at
// every start, it costs one allocation, not one per entry.
class WordTable {
 public:
  WordTable() = default;
  // The entries of `list` for which `take` answers true.
  template <typename Take>
  WordTable(const std::vector<std::string>& list, Take take) {
    std::size_t count = 0;
    for (const std::string& entry : list) count += take(entry) ? 1 : 0;
    Reserve(count);
    for (const std::string& entry : list) {
      if (take(entry)) Insert(entry);
    }
  }

  bool contains(std::string_view text) const noexcept;

 private:
  void Reserve(std::size_t count);
  void Insert(const std::string& entry);
  std::size_t SlotOf(std::string_view text) const noexcept;

  // Open addressing: a power of two of slots, at most half of them taken; empty ones null.
  std::vector<const std::string*> slots_;
};

}  // namespace wordlists
