#include "wordlists/WordLists.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>

namespace wordlists {

void WordTable::Reserve(std::size_t count) {
  // A list as short as the default one gets four slots an entry: about 1.2 probes a lookup
  // rather than 1.5, for a few kilobytes more. A long one gets two, to keep its table small.
  constexpr std::size_t kShortList = 1024;
  const std::size_t slotsAnEntry = count <= kShortList ? 4 : 2;
  std::size_t size = 8;
  while (size < slotsAnEntry * count) size *= 2;
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  shift_ = std::numeric_limits<std::uint64_t>::digits - std::countr_zero(size);
}

void WordTable::Insert(std::size_t entry) {
  const std::string& text = list_[entry];
  const Key key = KeyOf(text);
  std::size_t slot = SlotOf(key);
  while (slots_[slot].sizeTag != kFree &&
         !(slots_[slot].Holds(key) && EntryIs(slots_[slot], text))) {
    slot = (slot + 1) & mask_;
  }
  slots_[slot] = {key.head, key.next, key.sizeTag, static_cast<std::uint32_t>(entry)};
}

bool WordTable::EntryIs(const Slot& slot, std::string_view text) const noexcept {
  return list_[slot.entry] == text;
}

WordLists::KeywordIndex WordLists::KeywordIndexOf(const std::vector<std::string>& list) {
  KeywordIndex index{.entries =
                         WordTable(list, [](const std::string& entry) { return !entry.empty(); })};
  for (const std::string& entry : list) {
    if (entry.empty()) continue;
    index.isFirstByte[static_cast<unsigned char>(entry.front())] = true;
    index.shortest = std::min(index.shortest, entry.size());
    index.longest = std::max(index.longest, entry.size());
  }
  return index;
}

WordLists::OperatorIndex WordLists::OperatorIndexOf(const std::vector<std::string>& list) {
  OperatorIndex index;
  for (const std::string& entry : list) {
    if (entry.size() == 1) index.isSingleByteOperator[static_cast<unsigned char>(entry[0])] = true;
  }
  index.otherEntries = WordTable(list, [](const std::string& entry) { return entry.size() != 1; });
  return index;
}

void WordLists::SetKeywords(std::vector<std::string> sorted) {
  KeywordIndex index = KeywordIndexOf(sorted);
  // Moving the list keeps its entries where they are, so the index still points at them.
  strKeywords_ = std::move(sorted);
  keywordIndex_ = std::move(index);
}

void WordLists::SetOperators(std::vector<std::string> sorted) {
  OperatorIndex index = OperatorIndexOf(sorted);
  strOperators_ = std::move(sorted);
  operatorIndex_ = std::move(index);
}

bool WordLists::IsOperator(std::string_view text) const noexcept {
  if (text.size() == 1) {
    return operatorIndex_.isSingleByteOperator[static_cast<unsigned char>(text[0])];
  }
  return operatorIndex_.otherEntries.contains(text);
}

}  // namespace wordlists
