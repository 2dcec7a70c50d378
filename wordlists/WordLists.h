// The keyword and the operator list of a run, with the indexes that their lookups answer from.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace wordlists {

// A set of list entries, asked whether it holds a text. A slot holds an entry of up to 16
// bytes whole, as two words and its size, so that a text that short is found, or found
// missing, by comparing those: no pointer to follow, no call. A longer entry is compared in
// full, in the list the table was made from, which must outlive it unchanged. Made at every
// start, the table costs one allocation, not one per entry.
class WordTable {
 public:
  WordTable() = default;
  // The entries of `list` for which `take` answers true.
  template <typename Take>
  WordTable(const std::vector<std::string>& list, Take take) : list_(list.data()) {
    std::size_t count = 0;
    for (const std::string& entry : list) count += take(entry) ? 1 : 0;
    Reserve(count);
    for (std::size_t entry = 0; entry < list.size(); ++entry) {
      if (take(list[entry])) Insert(entry);
    }
  }

  bool contains(std::string_view text) const noexcept {
    if (slots_.empty()) return false;
    const Key key = KeyOf(text);
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) & mask_) {
      const Slot& candidate = slots_[slot];
      if (candidate.Holds(key) && (text.size() <= kInlineBytes || EntryIs(candidate, text))) {
        return true;
      }
      if (candidate.sizeTag == kFree) return false;
    }
  }

 private:
  static_assert(std::endian::native == std::endian::little,
                "a key's bytes are read as little-endian words");
  static constexpr std::size_t kInlineBytes = 16;
  static constexpr std::uint32_t kFree = 0;
  static constexpr std::uint32_t kLongestTag = std::numeric_limits<std::uint32_t>::max();

  // A text of up to 16 bytes as its bytes, zero past its end, and its size plus one: equal
  // keys mean equal texts. A longer text's key only sorts out the entries it could be, which
  // are compared in full: its first 8 bytes, the next 8 mixed with its last 8 (entries of a
  // long list may differ only there), and a size tag that a size too long for it shares
  // with every longer one.
  struct Key {
    std::uint64_t head = 0;  // bytes 0 to 7
    std::uint64_t next = 0;  // bytes 8 to 15
    std::uint32_t sizeTag = kFree;
  };

  struct Slot {
    std::uint64_t head = 0;
    std::uint64_t next = 0;
    std::uint32_t sizeTag = kFree;
    std::uint32_t entry = 0;  // its index in the list
    bool Holds(const Key& key) const noexcept {
      // One test rather than three: a probe mostly meets a free slot or a different text.
      return ((head ^ key.head) | (next ^ key.next) | (sizeTag ^ key.sizeTag)) == 0;
    }
  };

  static std::uint64_t LoadBytes(const char* bytes, std::size_t count) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
  }

  // Only the text's own bytes are read: a short one by loads that overlap, whose shared bytes
  // are the same, so that or-ing them, or shifting them out, leaves each byte in its place.
  static Key KeyOf(std::string_view text) noexcept {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    const auto tag = static_cast<std::uint32_t>(size + 1);
    if (size > kInlineBytes) {
      return {LoadBytes(bytes, 8), LoadBytes(bytes + 8, 8) ^ LoadBytes(bytes + size - 8, 8),
              size < kLongestTag ? tag : kLongestTag};
    }
    if (size > 8) {
      return {LoadBytes(bytes, 8), LoadBytes(bytes + size - 8, 8) >> (8 * (16 - size)), tag};
    }
    if (size >= 4) {
      return {LoadBytes(bytes, 4) | LoadBytes(bytes + size - 4, 4) << (8 * (size - 4)), 0, tag};
    }
    if (size == 0) return {0, 0, tag};
    const auto byteAt = [&](std::size_t pos) {
      return std::uint64_t{static_cast<unsigned char>(bytes[pos])} << (8 * pos);
    };
    return {byteAt(0) | byteAt(size / 2) | byteAt(size - 1), 0, tag};
  }

  // The multiplications spread every bit of the key over the top bits, the slot's number.
  std::size_t SlotOf(const Key& key) const noexcept {
    const std::uint64_t hash =
        (key.head ^ key.sizeTag) * 0x9E3779B97F4A7C15ULL ^ key.next * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<std::size_t>(hash >> shift_);
  }

  void Reserve(std::size_t count);
  void Insert(std::size_t entry);
  bool EntryIs(const Slot& slot, std::string_view text) const noexcept;

  // Open addressing: a power of two of slots, at most half of them taken, a quarter in a short
  // list's table.
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 0;
  const std::string* list_ = nullptr;
};

// Both lists, each sorted by character code, and the lookups in them. Filled by
// modKeywords::LoadKeywords and modOperators::LoadOperators, each list replacing the one
// before with its index, and only read after that: the threads of a run share one without a
// lock, since nothing changes it while they read. Its indexes point into its lists, so it can
// be moved but not copied. Empty lists hold nothing, the empty text included.
class WordLists {
 public:
  WordLists() = default;
  WordLists(const WordLists&) = delete;
  WordLists& operator=(const WordLists&) = delete;
  WordLists(WordLists&&) noexcept = default;
  WordLists& operator=(WordLists&&) noexcept = default;

  const std::vector<std::string>& strKeywords() const noexcept { return strKeywords_; }
  const std::vector<std::string>& strOperators() const noexcept { return strOperators_; }

  // Replace a list with `sorted`, a list file's lines as loaded, and index it anew. On a
  // failure the lists stay as they were.
  void SetKeywords(std::vector<std::string> sorted);
  void SetOperators(std::vector<std::string> sorted);

  // True when `word` is an entry of strKeywords (exact, case-sensitive; "" never is).
  bool IsKeyword(std::string_view word) const noexcept {
    // No entry in the index is empty, so the length test turns the empty word away too.
    return HasKeywordSize(word) && CanStartKeyword(word.front()) &&
           keywordIndex_.entries.contains(word);
  }
  // IsKeyword for a word already known to start as some entry does (CanStartKeyword).
  bool IsKeywordStartingAsOne(std::string_view word) const noexcept {
    return HasKeywordSize(word) && keywordIndex_.entries.contains(word);
  }

  // True when some entry of strKeywords starts with `byte`; a word that starts with any other
  // byte is no keyword. Cheap enough to ask before a word is even complete.
  bool CanStartKeyword(char byte) const noexcept {
    return keywordIndex_.isFirstByte[static_cast<unsigned char>(byte)];
  }

  // The size of the longest entry of strKeywords: a longer word is no keyword.
  std::size_t LongestKeyword() const noexcept { return keywordIndex_.longest; }

  // True when `text` (one character, or the empty text) is an entry of strOperators.
  bool IsOperator(std::string_view text) const noexcept;

 private:
  bool HasKeywordSize(std::string_view word) const noexcept {
    return word.size() >= keywordIndex_.shortest && word.size() <= keywordIndex_.longest;
  }

  // The highlighter asks about nearly every stretch of digits and punctuation ("1.", "0,",
  // "5"): a word's first byte and length turn most away before any hashing. The empty entry
  // (an empty line of the file) is left out: the empty word is never a keyword.
  struct KeywordIndex {
    std::array<bool, 256> isFirstByte{};
    std::size_t shortest = std::string::npos;
    std::size_t longest = 0;
    WordTable entries;
  };

  // The highlighter asks about nearly every character of a scene, and almost every one is a
  // single byte: those answers come from a table. Every other entry (the empty one, a
  // character beyond ASCII, a text of several characters) is found in a table of entries.
  struct OperatorIndex {
    std::array<bool, 256> isSingleByteOperator{};
    WordTable otherEntries;
  };

  static KeywordIndex KeywordIndexOf(const std::vector<std::string>& list);
  static OperatorIndex OperatorIndexOf(const std::vector<std::string>& list);

  std::vector<std::string> strKeywords_;
  KeywordIndex keywordIndex_;
  std::vector<std::string> strOperators_;
  OperatorIndex operatorIndex_;
};

}  // namespace wordlists
