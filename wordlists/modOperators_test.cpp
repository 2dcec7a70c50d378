/*
 * Runs the operator loader against real files in a program folder set up for the test, then checks
 * both sides of the result: the entries held by the word lists and the names and bytes left on
 * disk. Most tests put a file in place first, load it and query the list; the others start without
 * one, so the load has to create the default. Loading comes before any lookup, because the lookups
 * read only what the last load stored.
 */
#include "wordlists/modOperators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "testsupport/TestSupport.h"
#include "wordlists/modSort.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ErrorOf;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

using Lines = std::vector<std::string>;

constexpr std::string_view kDefaultFile = "?\r\n+\r\n-\r\n*\r\n/\r\n=\r\n<\r\n>\r\n!\r\n";

class OperatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
  }

  std::string File(std::string_view name) const { return program_.File(name); }

  // The file has to be written before the load, or the loader would find none and create the
  // default. The entries come back sorted, not in file order.
  Lines LoadFrom(std::string_view name, std::string_view bytes) {
    WriteBytes(File(name), bytes);
    modOperators::LoadOperators(lists_);
    return lists_.strOperators();
  }

  std::set<std::string> FolderNames() const {
    return testsupport::FileNames(program_.Folder().Path());
  }

  // The test framework builds a new fixture for each test, so neither files nor loaded entries
  // carry over from one test to the next.
  testsupport::ProgramFolderScope program_;
  wordlists::WordLists lists_;
};

TEST_F(OperatorsTest, FirstLoadWritesLowerCaseOperatorsTxtAndTheSecondWritesNothing) {
  modOperators::LoadOperators(lists_);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"operators.txt"});
  EXPECT_EQ(ReadBytes(File("operators.txt")), kDefaultFile);
  EXPECT_EQ(lists_.strOperators(), (Lines{"!", "*", "+", "-", "/", "<", "=", ">", "?"}));

  // Moving the time stamp back an hour makes a rewrite visible even where the file system keeps
  // coarse times: a second write would set it to about now.
  const auto stamp = fs::last_write_time(File("operators.txt")) - std::chrono::hours(1);
  fs::last_write_time(File("operators.txt"), stamp);
  modOperators::LoadOperators(lists_);
  EXPECT_EQ(fs::last_write_time(File("operators.txt")), stamp);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"operators.txt"});
  EXPECT_EQ(lists_.strOperators().size(), 9u);
}

TEST_F(OperatorsTest, DefaultsSortDescendingToTheReverse) {
  modOperators::LoadOperators(lists_);
  Lines descending = lists_.strOperators();
  modSort::SortArray(descending, false, false);
  EXPECT_EQ(descending, (Lines{"?", ">", "=", "<", "/", "-", "+", "*", "!"}));
}

TEST_F(OperatorsTest, FileIsFoundWhateverTheCaseOfItsNameAndIsNotRewritten) {
  for (std::string_view name : {"Operators.txt", "operators.txt", "OPERATORS.TXT"}) {
    // A folder for each spelling keeps the files apart; in a shared one, the spelling from an
    // earlier pass could be the file that is found.
    testsupport::ProgramFolderScope program;
    WriteBytes(program.File(name), "{\r\n");
    modOperators::LoadOperators(lists_);
    EXPECT_EQ(lists_.strOperators(), Lines{"{"}) << name;
    EXPECT_EQ(ReadBytes(program.File(name)), "{\r\n") << name;
    EXPECT_EQ(testsupport::FileNames(program.Folder().Path()),
              std::set<std::string>{std::string(name)})
        << name;
  }
}

TEST_F(OperatorsTest, DefaultLookupsAreExact) {
  modOperators::LoadOperators(lists_);
  const struct {
    std::string_view text;
    bool expected;
  } cases[] = {
      {"*", true},     {"<", true},  {"!", true},   {"?", true},
      {">", true},     {"{", false}, {"**", false}, {"", false},
      {" ", false},    {"a", false}, {"<=", false}, {std::string_view("\0", 1), false},
      {"\xFC", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lists_.IsOperator(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(OperatorsTest, LookupsInAnEditedList) {
  // An empty line, a character beyond ASCII, a text of two characters and a plain one.
  LoadFrom("operators.txt", "\xC3\x97\r\n**\r\n\r\n+\r\n");
  const struct {
    std::string_view text;
    // The blank third line becomes an entry of its own, so the empty text is found here but not
    // among the defaults. Entries match whole: "\xC3" is only the first byte of the stored
    // two-byte character, and "\xC3\xB7" merely shares that byte.
    bool expected;
  } cases[] = {
      {"", true},          {"\xC3\x97", true},
      {"**", true},        {"+", true},
      {"*", false},        {"\xC3", false},
      {"\xC3\xB7", false}, {"-", false},
      {"++", false},       {"\xC3\x97\xC3\x97", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lists_.IsOperator(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(OperatorsTest, ReloadForgetsTheEarlierList) {
  LoadFrom("operators.txt", "+\r\n\xC3\x97\r\n");
  LoadFrom("operators.txt", "-\r\n");
  EXPECT_FALSE(lists_.IsOperator("+"));
  EXPECT_FALSE(lists_.IsOperator("\xC3\x97"));
  EXPECT_TRUE(lists_.IsOperator("-"));
}

// No bytes means no entries, not one empty entry, so even the empty text is not found. An existing
// empty file also counts as present, which is why no default replaces it.
TEST_F(OperatorsTest, EmptyFileIsAnEmptyList) {
  EXPECT_EQ(LoadFrom("Operators.txt", ""), Lines{});
  for (std::string_view text : {"", "+", "*"}) {
    EXPECT_FALSE(lists_.IsOperator(text)) << '"' << text << '"';
  }
  EXPECT_EQ(FolderNames(), std::set<std::string>{"Operators.txt"});
}

TEST_F(OperatorsTest, StillMissingAfterTheWriterRanGivesUpWithFileNotFound) {
  // A folder takes the name the loader asks for, so the written "operators.txt" is never seen.
  fs::create_directory(File("Operators.txt"));
  // Where case is ignored, the folder itself answers to "operators.txt", so the writer could not
  // create a separate file beside it.
  if (fs::exists(File("operators.txt"))) GTEST_SKIP() << "file names here ignore letter case";
  auto error = ErrorOf([&] { modOperators::LoadOperators(lists_); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), platform::ErrorNumber::FileNotFound);
  EXPECT_TRUE(fs::is_directory(File("Operators.txt")));
  EXPECT_TRUE(fs::is_empty(File("Operators.txt")));
  // The default file stays behind although the load failed.
  EXPECT_EQ(ReadBytes(File("operators.txt")), kDefaultFile);
}

}  // namespace
