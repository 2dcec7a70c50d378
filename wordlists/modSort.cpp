#include "wordlists/modSort.h"

#include <algorithm>
#include <cstdint>

#include "platform/TextCodec.h"

namespace modSort {
namespace {

// The letters of Windows-1252 beyond ASCII whose lower-case forms lie outside U+00C0..U+00DE.
char32_t LowerOutsideLatin1Block(char32_t codePoint) {
  switch (codePoint) {
    case U'\u0152': return U'\u0153';  // Œ
    case U'\u0160': return U'\u0161';  // Š
    case U'\u0178': return U'\u00FF';  // Ÿ
    case U'\u017D': return U'\u017E';  // Ž
    default: return codePoint;
  }
}

char32_t ToLower(char32_t codePoint) {
  if (codePoint >= U'A' && codePoint <= U'Z') return codePoint + (U'a' - U'A');
  if (codePoint >= U'\u00C0' && codePoint <= U'\u00DE' && codePoint != U'\u00D7') {
    return codePoint + 0x20;
  }
  return LowerOutsideLatin1Block(codePoint);
}

std::string LowerCased(const std::string& text) {
  std::string lowered;
  lowered.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      lowered += static_cast<char>(ToLower(byte));
      ++pos;
    } else {
      platform::AppendUtf8(lowered, ToLower(platform::NextCodePoint(text, pos)));
    }
  }
  return lowered;
}

// The exchange sort whose inner loop also runs over the whole array: which of two entries
// that differ only in case comes first depends on these exact steps, so they are kept as
// they are (n × n comparisons). Each entry's lower-cased key is made once and moves with it.
void ExchangeSortIgnoringCase(std::vector<std::string>& items, bool ascending) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const std::string& item : items) keys.push_back(LowerCased(item));
  int exchangeWhen = ascending ? -1 : 1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = 0; j < items.size(); ++j) {
      int order = keys[i].compare(keys[j]);
      if ((order < 0 ? -1 : order > 0 ? 1 : 0) == exchangeWhen) {
        SwapItems(items[i], items[j]);
        keys[i].swap(keys[j]);
      }
    }
  }
}

// An entry's first eight bytes as one number, in character-code order: two entries whose
// numbers differ are in the order of their numbers, and only entries that share their first
// eight bytes need their whole texts compared. Word-list entries are short.
std::uint64_t LeadingBytes(const std::string& entry) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < entry.size() ? static_cast<unsigned char>(entry[i]) : 0u);
  }
  return key;
}

// Sorts `items` in character-code order, ascending or descending. What is sorted is each
// entry's leading bytes and position, which move in two instructions where a string object
// takes many; each entry is then moved once, into its place.
void SortInCodeOrder(std::vector<std::string>& items, bool ascending) {
  struct Key {
    std::uint64_t leading;
    std::size_t position;
  };
  std::vector<Key> keys(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) keys[i] = {LeadingBytes(items[i]), i};
  auto less = [&](const Key& a, const Key& b) {
    if (a.leading != b.leading) return a.leading < b.leading;
    return items[a.position] < items[b.position];
  };
  if (ascending) {
    std::sort(keys.begin(), keys.end(), less);
  } else {
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(b, a); });
  }
  std::vector<std::string> sorted;
  sorted.reserve(items.size());
  for (const Key& key : keys) sorted.push_back(std::move(items[key.position]));
  items = std::move(sorted);
}

}  // namespace

void SortArray(std::vector<std::string>& items, bool ascending, bool ignoreCase) {
  if (ignoreCase) {
    ExchangeSortIgnoringCase(items, ascending);
  } else {
    // Entries that compare equal are identical, so any correct sort gives the one order.
    SortInCodeOrder(items, ascending);
  }
}

void SwapItems(std::string& a, std::string& b) { a.swap(b); }

}  // namespace modSort
