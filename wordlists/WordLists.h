// The keyword and the operator list of a run, with the indexes that their lookups answer from.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wordlists {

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
  bool IsKeyword(std::string_view word) const noexcept;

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
