#include "wordlists/WordLists.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace wordlists {

void WordTable::Reserve(std::size_t count) {
  std::size_t size = 8;
  while (size < 2 * count) size *= 2;
  slots_.assign(size, nullptr);
}

void WordTable::Insert(const std::string& entry) {
  std::size_t slot = SlotOf(entry);
  while (slots_[slot] && *slots_[slot] != entry) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = &entry;
}

namespace {

std::uint64_t LoadBytes(const char* bytes, std::size_t count) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, count);
  return word;
}

// The first and the last bytes of `text`, eight of each at most, as two words that overlap
// when the text is short: a few loads instead of a step a byte.
struct EdgeWords {
  std::uint64_t head;
  std::uint64_t tail;
};

EdgeWords EdgeWordsOf(std::string_view text) noexcept {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  if (size >= 8) return {LoadBytes(bytes, 8), LoadBytes(bytes + size - 8, 8)};
  if (size >= 4) return {LoadBytes(bytes, 4), LoadBytes(bytes + size - 4, 4)};
  if (size == 0) return {0, 0};
  const auto byteAt = [&](std::size_t pos) {
    return std::uint64_t{static_cast<unsigned char>(bytes[pos])};
  };
  return {byteAt(0) | byteAt(size / 2) << 8, byteAt(size - 1)};
}

}  // namespace

std::size_t WordTable::SlotOf(std::string_view text) const noexcept {
  // Entries are short words, told apart well enough by their edges and their length; the
  // multiplications spread those over the slots.
  const EdgeWords edges = EdgeWordsOf(text);
  std::uint64_t hash = (edges.head ^ text.size()) * 0x9E3779B97F4A7C15ULL;
  hash = (hash ^ edges.tail) * 0xC2B2AE3D27D4EB4FULL;
  hash ^= hash >> 32;
  return static_cast<std::size_t>(hash) & (slots_.size() - 1);
}

bool WordTable::contains(std::string_view text) const noexcept {
  if (slots_.empty()) return false;
  for (std::size_t slot = SlotOf(text); slots_[slot]; slot = (slot + 1) & (slots_.size() - 1)) {
    if (*slots_[slot] == text) return true;
  }
  return false;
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

bool WordLists::IsKeyword(std::string_view word) const noexcept {
  // No entry in the index is empty, so the length test turns the empty word away too.
  return word.size() >= keywordIndex_.shortest && word.size() <= keywordIndex_.longest &&
         CanStartKeyword(word.front()) && keywordIndex_.entries.contains(word);
}

bool WordLists::IsOperator(std::string_view text) const noexcept {
  if (text.size() == 1) {
    return operatorIndex_.isSingleByteOperator[static_cast<unsigned char>(text[0])];
  }
  return operatorIndex_.otherEntries.contains(text);
}

}  // namespace wordlists
