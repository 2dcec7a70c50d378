#include "wordlists/WordLists.h"

#include <gtest/gtest.h>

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

}  // namespace
