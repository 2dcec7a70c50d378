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

  Lines LoadFrom(std::string_view name, std::string_view bytes) {
    WriteBytes(File(name), bytes);
    modOperators::LoadOperators();
    return modOperators::strOperators;
  }

  std::set<std::string> FolderNames() const {
    return testsupport::FileNames(program_.Folder().Path());
  }

  testsupport::ProgramFolderScope program_;
};

TEST_F(OperatorsTest, FirstLoadWritesLowerCaseOperatorsTxtAndTheSecondWritesNothing) {
  modOperators::LoadOperators();
  EXPECT_EQ(FolderNames(), std::set<std::string>{"operators.txt"});
  EXPECT_EQ(ReadBytes(File("operators.txt")), kDefaultFile);
  EXPECT_EQ(modOperators::strOperators, (Lines{"!", "*", "+", "-", "/", "<", "=", ">", "?"}));

  const auto stamp = fs::last_write_time(File("operators.txt")) - std::chrono::hours(1);
  fs::last_write_time(File("operators.txt"), stamp);
  modOperators::LoadOperators();
  EXPECT_EQ(fs::last_write_time(File("operators.txt")), stamp);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"operators.txt"});
  EXPECT_EQ(modOperators::strOperators.size(), 9u);
}

TEST_F(OperatorsTest, DefaultsSortDescendingToTheReverse) {
  modOperators::LoadOperators();
  Lines descending = modOperators::strOperators;
  modSort::SortArray(descending, false, false);
  EXPECT_EQ(descending, (Lines{"?", ">", "=", "<", "/", "-", "+", "*", "!"}));
}

TEST_F(OperatorsTest, FileIsFoundWhateverTheCaseOfItsNameAndIsNotRewritten) {
  for (std::string_view name : {"Operators.txt", "operators.txt", "OPERATORS.TXT"}) {
    testsupport::ProgramFolderScope program;
    WriteBytes(program.File(name), "{\r\n");
    modOperators::LoadOperators();
    EXPECT_EQ(modOperators::strOperators, Lines{"{"}) << name;
    EXPECT_EQ(ReadBytes(program.File(name)), "{\r\n") << name;
    EXPECT_EQ(testsupport::FileNames(program.Folder().Path()),
              std::set<std::string>{std::string(name)})
        << name;
  }
}

TEST_F(OperatorsTest, DefaultLookupsAreExact) {
  modOperators::LoadOperators();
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
    EXPECT_EQ(modOperators::IsOperator(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(OperatorsTest, LookupsInAnEditedList) {
  // An empty line, a character beyond ASCII, a text of two characters and a plain one.
  LoadFrom("operators.txt", "\xC3\x97\r\n**\r\n\r\n+\r\n");
  const struct {
    std::string_view text;
    bool expected;
  } cases[] = {
      {"", true},          {"\xC3\x97", true},
      {"**", true},        {"+", true},
      {"*", false},        {"\xC3", false},
      {"\xC3\xB7", false}, {"-", false},
      {"++", false},       {"\xC3\x97\xC3\x97", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modOperators::IsOperator(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(OperatorsTest, ReloadForgetsTheEarlierList) {
  LoadFrom("operators.txt", "+\r\n\xC3\x97\r\n");
  LoadFrom("operators.txt", "-\r\n");
  EXPECT_FALSE(modOperators::IsOperator("+"));
  EXPECT_FALSE(modOperators::IsOperator("\xC3\x97"));
  EXPECT_TRUE(modOperators::IsOperator("-"));
}

TEST_F(OperatorsTest, EmptyFileIsAnEmptyList) {
  EXPECT_EQ(LoadFrom("Operators.txt", ""), Lines{});
  for (std::string_view text : {"", "+", "*"}) {
    EXPECT_FALSE(modOperators::IsOperator(text)) << '"' << text << '"';
  }
  EXPECT_EQ(FolderNames(), std::set<std::string>{"Operators.txt"});
}

TEST_F(OperatorsTest, StillMissingAfterTheWriterRanGivesUpWithFileNotFound) {
  // A folder takes the name the loader asks for, so the written "operators.txt" is never seen.
  fs::create_directory(File("Operators.txt"));
  if (fs::exists(File("operators.txt"))) GTEST_SKIP() << "file names here ignore letter case";
  auto error = ErrorOf(modOperators::LoadOperators);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), platform::ErrorNumber::FileNotFound);
  EXPECT_TRUE(fs::is_directory(File("Operators.txt")));
  EXPECT_TRUE(fs::is_empty(File("Operators.txt")));
  EXPECT_EQ(ReadBytes(File("operators.txt")), kDefaultFile);
}

}  // namespace
