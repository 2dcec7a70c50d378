#include "wordlists/WordLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/TestSupport.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

namespace {

namespace fs = std::filesystem;

// What a lists object answers for a few texts, both lookups and the keyword starts.
struct Answers {
  bool sphere, box, plus, times, empty, startsS, startsB;
  bool operator==(const Answers&) const = default;
};

Answers AnswersOf(const wordlists::WordLists& lists) {
  return {lists.IsKeyword("sphere"),    lists.IsKeyword("box"), lists.IsOperator("+"),
          lists.IsOperator("\xC3\x97"), lists.IsOperator(""),   lists.CanStartKeyword('s'),
          lists.CanStartKeyword('b')};
}

constexpr Answers kNothing{};
// Keywords "sphere" and "box"; operators "+", "×" and the empty entry.
constexpr std::string_view kKeywordsFile = "sphere\r\nbox\r\n";
constexpr std::string_view kOperatorsFile = "+\r\n\xC3\x97\r\n\r\n";
constexpr Answers kLoaded{true, true, true, true, true, true, true};

TEST(WordListsTest, AnEmptyObjectHoldsNothingNotEvenTheEmptyText) {
  const wordlists::WordLists lists;
  EXPECT_EQ(AnswersOf(lists), kNothing);
  EXPECT_FALSE(lists.IsKeyword(""));
  EXPECT_TRUE(lists.strKeywords().empty());
  EXPECT_TRUE(lists.strOperators().empty());
}

// The indexes point into the lists: a move must take both along, and leave them right.
TEST(WordListsTest, MovedListsAnswerAsBefore) {
  wordlists::WordLists loaded = testsupport::LoadLists(kKeywordsFile, kOperatorsFile);
  ASSERT_EQ(AnswersOf(loaded), kLoaded);
  wordlists::WordLists moved(std::move(loaded));
  EXPECT_EQ(AnswersOf(moved), kLoaded);
  wordlists::WordLists assigned = testsupport::LoadLists("x\r\n", "-\r\n");
  assigned = std::move(moved);
  EXPECT_EQ(AnswersOf(assigned), kLoaded);
  EXPECT_FALSE(assigned.IsKeyword("x"));
  EXPECT_FALSE(assigned.IsOperator("-"));
  EXPECT_EQ(assigned.strKeywords(), (std::vector<std::string>{"box", "sphere"}));
}

TEST(WordListsTest, EachLoaderFillsItsOwnListAndAFailedLoadChangesNothing) {
  testsupport::ProgramFolderScope program;
  testsupport::WriteBytes(program.File(modKeywords::kKeywordsFileName), kKeywordsFile);
  testsupport::WriteBytes(program.File(modOperators::kOperatorsFileName), kOperatorsFile);
  wordlists::WordLists lists;
  modKeywords::LoadKeywords(lists);
  EXPECT_EQ(AnswersOf(lists), (Answers{true, true, false, false, false, true, true}));
  modOperators::LoadOperators(lists);
  EXPECT_EQ(AnswersOf(lists), kLoaded);

  for (std::string_view name : {modKeywords::kKeywordsFileName, modOperators::kOperatorsFileName}) {
    fs::remove(program.File(name));
    fs::create_directory(program.File(name));  // which the default file cannot replace
  }
  EXPECT_NE(testsupport::ErrorNumberOf([&] { modKeywords::LoadKeywords(lists); }), 0);
  EXPECT_NE(testsupport::ErrorNumberOf([&] { modOperators::LoadOperators(lists); }), 0);
  EXPECT_EQ(AnswersOf(lists), kLoaded);
}

// The table holds the size and the first 16 bytes of each entry and compares only longer ones
// in full: words that agree with an entry in all but one of those, or only in those.
TEST(WordListsTest, KeywordLookupsTellApartWordsThatAgreeWithAnEntryInPart) {
  const std::string longEntry = std::string(199, 'w') + '!';
  std::vector<std::string> entries = {
      "x",
      "abcdefgh",
      "abcdefghijklmnop",
      "abcdefghijklmnopqr",
      "abcdefghijklmnopzz",
      "abcdefgh01234567ABCDEFGH",
      std::string("nul\0", 4),
      "\xE2\x80\x94",
      "caf\xC3\xA9",
      longEntry,
  };
  std::sort(entries.begin(), entries.end());
  wordlists::WordLists lists;
  lists.SetKeywords(entries);

  const std::string longer = longEntry + "!";
  const std::string allW(200, 'w');
  // The bytes just before and after a word are those of an entry: only the word's own count.
  constexpr std::string_view kLine = "Zabcdefghijklmnopqr";
  const struct {
    std::string_view word;
    bool expected;
  } cases[] = {
      {"x", true},
      {"X", false},
      {"xx", false},
      {std::string_view("x\0", 2), false},
      {"abcdefg", false},
      {"abcdefgh", true},
      {"abcdefgH", false},
      {"abcdefghi", false},
      {"abcdefghijklmno", false},
      {"abcdefghijklmnop", true},
      {"abcdefghijklmnoP", false},
      {"abcdefghijklmnopq", false},
      {"abcdefghijklmnopqr", true},
      {"abcdefghijklmnopzz", true},
      {"abcdefghijklmnopqz", false},
      {"abcdefghijklmnopqrs", false},
      {"abcdefgh01234567ABCDEFGH", true},
      {"abcdefghABCDEFGH01234567", false},
      {"abcdefgh01234567ABCDEFGh", false},
      {longEntry, true},
      {std::string_view(longEntry).substr(0, 199), false},
      {longer, false},
      {allW, false},
      {std::string_view("nul\0", 4), true},
      {"nul", false},
      {std::string_view("nul\0\0", 5), false},
      {"\xE2\x80\x94", true},
      {"\xE2\x81\x94", false},
      {"\xE2\x80\x95", false},
      {"\xE2\x80", false},
      {"caf\xC3\xA9", true},
      {"caf\xC3", false},
      {kLine.substr(1, 8), true},
      {kLine.substr(1, 9), false},
      {kLine.substr(1, 15), false},
      {kLine.substr(1, 16), true},
      {kLine.substr(1, 17), false},
      {kLine.substr(1, 18), true},
      {kLine.substr(2, 16), false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lists.IsKeyword(c.word), c.expected) << '"' << c.word << '"';
  }
}

// Beside the one-byte table, an operator table holds the longer entries; with no empty entry,
// the empty text is none.
TEST(WordListsTest, OperatorLookupsWithoutTheEmptyEntry) {
  wordlists::WordLists lists;
  lists.SetOperators({"+", "<=", "\xC3\x97"});
  const struct {
    std::string_view text;
    bool expected;
  } cases[] = {
      {"", false},    {"+", true},        {"<=", true},    {"<", false},
      {"<=>", false}, {"\xC3\x97", true}, {"\xC3", false}, {std::string_view("\0", 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lists.IsOperator(c.text), c.expected) << '"' << c.text << '"';
  }
}

// Entries of one size that share their first 16 bytes: each is found, and a word that differs
// from one of them in a byte past the 16th, or is a byte longer or shorter, only when listed.
TEST(WordListsTest, AHundredThousandEntriesAlikeButForTheirEnds) {
  std::vector<std::string> entries;
  for (int i = 0; i < 100'000; ++i) {
    const std::string number = std::to_string(i);
    entries.push_back("shared_prefix_of_every_entry_" + std::string(5 - number.size(), '0') +
                      number);
  }
  ASSERT_TRUE(std::is_sorted(entries.begin(), entries.end()));
  wordlists::WordLists lists;
  lists.SetKeywords(entries);
  const auto listed = [&](const std::string& word) {
    return std::binary_search(entries.begin(), entries.end(), word);
  };
  for (const std::string& entry : entries) {
    std::string otherEnd = entry;
    otherEnd.back() = 'x';
    for (const std::string& word :
         {entry, entry + "0", entry.substr(0, entry.size() - 1), otherEnd}) {
      ASSERT_EQ(lists.IsKeyword(word), listed(word)) << '"' << word << '"';
    }
  }
}

}  // namespace
