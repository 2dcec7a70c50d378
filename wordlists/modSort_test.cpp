/*
 * Checks the sorting of string arrays through tables of inputs and expected orders, run by one
 * helper for a given direction and case setting. The case-significant tables pin code point order,
 * and a large shuffled array exercises the same path at scale. The case-ignoring tables also pin
 * where entries with equal lower-cased keys end up, which depends on the exact steps of the
 * exchange sort.
 */
#include "wordlists/modSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Items = std::vector<std::string>;

// The quotes keep empty entries and blanks visible in a failure message.
std::string Show(const Items& items) {
  std::string shown = "{";
  for (const std::string& item : items) shown += " \"" + item + "\"";
  return shown + " }";
}

struct SortCase {
  Items input;
  Items expected;
};

void ExpectSorts(bool ascending, bool ignoreCase, const std::vector<SortCase>& cases) {
  for (const SortCase& c : cases) {
    // Sorting works in place, so a copy is sorted and the untouched input stays available for the
    // message.
    Items items = c.input;
    modSort::SortArray(items, ascending, ignoreCase);
    EXPECT_EQ(items, c.expected) << Show(c.input) << " ascending=" << ascending
                                 << " ignoreCase=" << ignoreCase;
  }
}

TEST(SortArray, OrdersByCharacterCodeWithCaseSignificant) {
  ExpectSorts(true, false,
              {
                  {{}, {}},
                  {{"only"}, {"only"}},
                  {{"a", "Z", "_", "B"}, {"B", "Z", "_", "a"}},
                  {{"abc", "ab", "", "a"}, {"", "a", "ab", "abc"}},
                  {{"#declare", " ", "a"}, {" ", "#declare", "a"}},
                  {{"Sphere", "sphere", "sphere"}, {"Sphere", "sphere", "sphere"}},
                  // Code point order, not signed bytes: everything beyond ASCII follows "z".
                  {{"😀", "€", "z", "é"}, {"z", "é", "€", "😀"}},
                  {{"?", "+", "-", "*", "/", "=", "<", ">", "!"},
                   {"!", "*", "+", "-", "/", "<", "=", ">", "?"}},
              });
  ExpectSorts(false, false,
              {
                  {{"?", "+", "-", "*", "/", "=", "<", ">", "!"},
                   {"?", ">", "=", "<", "/", "-", "+", "*", "!"}},
                  {{"abc", "ab", "", "b", "ab"}, {"b", "abc", "ab", "ab", ""}},
                  {{"€", "z", "é"}, {"€", "é", "z"}},
              });
}

// Replacing the exchange sort with another algorithm can break these expectations even if its
// order by key is right. Entries with equal keys are never exchanged with each other directly, so
// the four spellings of "ab" stay as given.
TEST(SortArray, IgnoringCaseKeepsTheExchangeSortsOrderOfCaseVariants) {
  ExpectSorts(true, true,
              {
                  {{"b", "A", "a", "B"}, {"A", "a", "b", "B"}},
                  {{"B", "b", "A", "a", "b"}, {"A", "a", "B", "b", "b"}},
                  {{"Ab", "aB", "ab", "AB"}, {"Ab", "aB", "ab", "AB"}},
                  // Lower-cased "a" follows "_", though "A" itself comes before it.
                  {{"_", "A"}, {"_", "A"}},
                  // The letters of Windows-1252 beyond ASCII are lower-cased too.
                  {{"é", "À", "à", "É"}, {"À", "à", "é", "É"}},
                  {{"š", "Œ", "œ", "Š"}, {"Œ", "œ", "š", "Š"}},
                  // "×" is no letter (lower-cased, it would become "÷" and follow "ö").
                  {{"÷", "×", "ö"}, {"×", "ö", "÷"}},
              });
  ExpectSorts(false, true,
              {
                  {{"b", "A", "a", "B"}, {"b", "B", "a", "A"}},
                  {{"a", "B", "A", "b"}, {"B", "b", "A", "a"}},
                  {{"ÿ", "Ž", "ž", "Ÿ"}, {"Ž", "ž", "ÿ", "Ÿ"}},
              });
}

TEST(SortArray, SortsAHundredThousandEntriesBothWays) {
  // Zero-padded numbers: made in this order, they are in ascending order already.
  Items ascending;
  for (int i = 0; i < 100'000; ++i) {
    const std::string digits = std::to_string(i);
    std::string& entry = ascending.emplace_back("w");
    // Counting stops at 99999, so there are at most five digits and the unsigned subtraction
    // cannot wrap: 42 gives "w00042".
    entry.append(5 - digits.size(), '0').append(digits);
  }
  Items items = ascending;
  // The fixed seed repeats the same shuffle on each run with the same library.
  std::shuffle(items.begin(), items.end(), std::mt19937(1));

  modSort::SortArray(items, true, false);
  EXPECT_EQ(items, ascending);
  // This sort starts from the ascending result, so its input is in exactly the opposite order.
  modSort::SortArray(items, false, false);
  EXPECT_EQ(items, Items(ascending.rbegin(), ascending.rend()));
}

TEST(SwapItems, ExchangesWholeContents) {
  std::string a = "a long text that does not fit into a short string buffer";
  std::string b;
  modSort::SwapItems(a, b);
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "a long text that does not fit into a short string buffer");
}

}  // namespace
