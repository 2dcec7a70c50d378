/*
 * Checks the keyword list from file to lookup: the default file's bytes, how a file's lines become
 * sorted entries, what the lookups answer, and how failures surface. Most tests write a file into
 * a program folder of their own, load it and question the lists object. Expected answers come from
 * small tables of cases or from a search of the loaded list, so the index is measured against
 * something other than itself. The failure tests also check that the file or folder is left as it
 * was.
 */
#include "wordlists/modKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ErrorOf;
using testsupport::PageLines;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

using Lines = std::vector<std::string>;

// FNV-1a: one number that changes with any byte of a file.
std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  // The byte is taken as unsigned char, since a signed one above 0x7F would be sign-extended and
  // change the upper bits too. The product wraps modulo 2^64, as unsigned arithmetic does.
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

// The default keyword file's fingerprint, taken from its table of 460 words.
constexpr std::uint64_t kDefaultFileFingerprint = 0xc4e0d737f232b8b4u;

// Ends the last line as well: {"b", "a"} gives "b\r\na\r\n", and no lines give an empty text.
std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// GoogleTest makes a new fixture object for each test, so each starts with an empty program folder
// and empty lists; within a test, both carry over from one load to the next.
class KeywordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
  }

  // Spells the name out instead of using kKeywordsFileName, so a changed constant makes tests
  // fail.
  std::string ListFile() const { return program_.File("keywords.txt"); }

  // Returns a copy of the list, which a later load does not change.
  Lines LoadFrom(std::string_view bytes) {
    WriteBytes(ListFile(), bytes);
    modKeywords::LoadKeywords(lists_);
    return lists_.strKeywords();
  }

  // Lists what the folder holds, so that a leftover file beside the list would be noticed.
  std::set<std::string> FolderNames() const {
    return testsupport::FileNames(program_.Folder().Path());
  }

  testsupport::ProgramFolderScope program_;
  wordlists::WordLists lists_;
};

TEST_F(KeywordsTest, FirstLoadWritesTheDefaultFileAndTheSecondWritesNothing) {
  modKeywords::LoadKeywords(lists_);
  const std::string written = ReadBytes(ListFile());
  EXPECT_EQ(written.size(), 4494u);
  EXPECT_EQ(Fingerprint(written), kDefaultFileFingerprint);
  EXPECT_EQ(lists_.strKeywords().size(), 460u);
  // A copy, because strKeywords() refers into lists_: a reference would compare the second list
  // with itself.
  const Lines firstList = lists_.strKeywords();

  // Set back an hour, so that a rewrite shows even where file times are coarse or both loads fall
  // into one tick.
  const auto stamp = fs::last_write_time(ListFile()) - std::chrono::hours(1);
  fs::last_write_time(ListFile(), stamp);
  modKeywords::LoadKeywords(lists_);
  EXPECT_EQ(fs::last_write_time(ListFile()), stamp);
  EXPECT_EQ(ReadBytes(ListFile()), written);
  EXPECT_EQ(lists_.strKeywords(), firstList);
  EXPECT_EQ(FolderNames(), std::set<std::string>{"keywords.txt"});
}

// The fingerprint pins every byte of the default file; these are the rules its words keep
// whenever the table is edited and the fingerprint taken anew.
TEST_F(KeywordsTest, DefaultFileHoldsEachWordOnceInKeywordCharacters) {
  modKeywords::CreateKeywordsFile();
  const Lines lines = PageLines(ReadBytes(ListFile()));
  ASSERT_EQ(lines.size(), 460u);
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#';
    })) << line;
  }
  // A set drops repeats, so the sizes agree only if no word stands twice.
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
}

TEST_F(KeywordsTest, LoadedDefaultsAreSortedByCharacterCode) {
  modKeywords::LoadKeywords(lists_);
  const Lines& list = lists_.strKeywords();
  ASSERT_EQ(list.size(), 460u);
  // "#" sorts before letters and digits, which brings the twenty directives together at the front
  // although the file scatters some of them. A word also sorts before its own extensions, as "#if"
  // before "#ifdef".
  const Lines directives = {"#break",  "#case",    "#debug", "#declare", "#default",
                            "#else",   "#end",     "#error", "#if",      "#ifdef",
                            "#ifndef", "#include", "#local", "#macro",   "#range",
                            "#select", "#switch",  "#undef", "#version", "#while"};
  EXPECT_EQ(Lines(list.begin(), list.begin() + 20), directives);
  EXPECT_EQ(Lines(list.begin() + 20, list.begin() + 22), (Lines{"a", "aa_level"}));
  // "yes", the file's last line, has moved between "y" and "z".
  EXPECT_EQ(Lines(list.end() - 4, list.end()), (Lines{"x", "y", "yes", "z"}));
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

TEST_F(KeywordsTest, DefaultLookupsAreExactAndCaseSensitive) {
  modKeywords::LoadKeywords(lists_);
  const struct {
    std::string_view word;
    bool expected;
  } cases[] = {
      {"sphere", true},   {"#declare", true}, {"include", true},
      {"#include", true}, {"yes", true},      {"z", true},
      {"a", true},        {"#break", true},   {"Sphere", false},
      {"SPHERE", false},  {"", false},        {" ", false},
      {"sphere ", false}, {" sphere", false}, {"spher", false},
      {"spheres", false}, {"#", false},       {"zz", false},
      {"{", false},       {"#sphere", false}, {std::string_view("z\0", 2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lists_.IsKeyword(c.word), c.expected) << '"' << c.word << '"';
  }
}

TEST_F(KeywordsTest, ListFileLinesAreEntriesAsTheyStand) {
  // CR, LF and CR LF each end a line, and the last line needs no end. Blanks, repeats and empty
  // lines stay, a leading byte order mark goes, and the lone byte E9, which is not valid UTF-8, is
  // read as "é".
  const struct {
    std::string_view bytes;
    Lines expected;
  } cases[] = {
      {"b\r\na\r\n", {"a", "b"}},       {"b\r\na", {"a", "b"}},
      {"a\r\n\r\n", {"", "a"}},         {"\r\n", {""}},
      {" a\r\na \r\n", {" a", "a "}},   {"box\r\nbox\r\nBox\r\n", {"Box", "box", "box"}},
      {"c\nb\ra\r\n", {"a", "b", "c"}}, {"\xEF\xBB\xBFsphere\r\n", {"sphere"}},
      {"caf\xE9\r\n", {"caf\xC3\xA9"}}, {"caf\xC3\xA9\r\n", {"caf\xC3\xA9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadFrom(c.bytes), c.expected) << '"' << c.bytes << '"';
    // Sorting and decoding happen in memory only: the file keeps its bytes.
    EXPECT_EQ(ReadBytes(ListFile()), c.bytes) << "rewritten: " << c.bytes;
  }
}

TEST_F(KeywordsTest, LookupsInAnEditedList) {
  // The leading empty line becomes an entry of the list, yet the empty word is still no keyword.
  LoadFrom("\r\n a\r\nb \r\nSphere\r\ncaf\xC3\xA9\r\n");
  const struct {
    std::string_view word;
    bool expected;
  } cases[] = {
      {"", false},      {" a", true},      {"a", false},          {"b ", true},   {"b", false},
      {"Sphere", true}, {"sphere", false}, {"caf\xC3\xA9", true}, {"caf", false}, {"cafe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lists_.IsKeyword(c.word), c.expected) << '"' << c.word << '"';
  }
}

// The lookup answers from an index of its own; it must say what the list itself says, also
// for words just shorter or longer than an entry and for words that start like one.
TEST_F(KeywordsTest, LookupsAgreeWithTheListAroundEveryEntry) {
  // The default list has to come first: it is written only while the folder has no list file. The
  // other file's last entry has 37 bytes, more than a slot holds, so its lookup goes on to the
  // full comparison.
  const std::optional<std::string_view> files[] = {
      std::nullopt,  // the default list
      "\r\n a\r\nb \r\n8\r\n0.\r\n(x\r\ncaf\xC3\xA9\r\n"
      "abcdefghijklmnopqrstuvwxyz_0123456789\r\n",
  };
  for (const std::optional<std::string_view>& file : files) {
    if (file) {
      LoadFrom(*file);
    } else {
      modKeywords::LoadKeywords(lists_);
    }
    const Lines& list = lists_.strKeywords();
    auto listed = [&](const std::string& word) {
      return !word.empty() && std::binary_search(list.begin(), list.end(), word);
    };
    for (const std::string& entry : list) {
      // Some variants are entries themselves: "#include" without its first byte is "include", and
      // "rgbt" without its last is "rgb". Hence the comparison with the list rather than with
      // false.
      Lines words = {entry, entry + "x", entry + " ", "x" + entry, " " + entry, "Z" + entry};
      if (!entry.empty()) {
        words.push_back(entry.substr(0, entry.size() - 1));
        words.push_back(entry.substr(1));
      }
      for (const std::string& word : words) {
        EXPECT_EQ(lists_.IsKeyword(word), listed(word)) << '"' << word << '"';
      }
    }
  }
}

TEST_F(KeywordsTest, KeywordStartsAreTheFirstBytesOfTheEntries) {
  const struct {
    std::string_view file;
    std::string_view starts;
  } cases[] = {
      {"sphere\r\n#declare\r\nx\r\n", "#sx"},
      {"\r\n a\r\n8\r\n(x\r\ncaf\xC3\xA9\r\n\xC3\xA9\r\n", " (8c\xC3"},
      {"\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    LoadFrom(c.file);
    std::string starts;
    // An int counter, as an unsigned char would wrap from 255 to 0 and not end the loop. Bytes are
    // tried in ascending order, so the expected starts are written in that order; "é" counts by
    // its first byte, C3.
    for (int byte = 0; byte < 256; ++byte) {
      if (lists_.CanStartKeyword(static_cast<char>(byte))) starts += static_cast<char>(byte);
    }
    EXPECT_EQ(starts, c.starts) << '"' << c.file << '"';
  }
}

TEST_F(KeywordsTest, EveryLoadAnswersForItsOwnListOnly) {
  LoadFrom("abcdef\r\n");
  // Sizes 2 to 10 now pass the length test and "a" is still a first byte, so only the table of
  // entries can turn "abcdef" away.
  LoadFrom("ab\r\nabcdefghij\r\n");
  EXPECT_TRUE(lists_.IsKeyword("ab"));
  EXPECT_TRUE(lists_.IsKeyword("abcdefghij"));
  EXPECT_FALSE(lists_.IsKeyword("abcdef"));
  LoadFrom("x\r\n");
  EXPECT_TRUE(lists_.IsKeyword("x"));
  EXPECT_FALSE(lists_.IsKeyword("ab"));
  EXPECT_FALSE(lists_.CanStartKeyword('a'));
}

TEST_F(KeywordsTest, LinesInAnyOrderLoadAsTheSameList) {
  modKeywords::LoadKeywords(lists_);
  const Lines sorted = lists_.strKeywords();
  Lines shuffled = PageLines(ReadBytes(ListFile()));
  // The fixed seed makes a failure repeatable; the expected list does not depend on the order
  // drawn.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  EXPECT_EQ(LoadFrom(Joined(shuffled)), sorted);
  std::reverse(shuffled.begin(), shuffled.end());
  EXPECT_EQ(LoadFrom(Joined(shuffled)), sorted);
}

TEST_F(KeywordsTest, EmptyFileIsAnEmptyListAndStaysEmpty) {
  // Loads the defaults first, so that the empty file has something to clear. Being present, it is
  // not replaced by the default file.
  modKeywords::LoadKeywords(lists_);
  ASSERT_TRUE(lists_.IsKeyword("sphere"));
  EXPECT_EQ(LoadFrom(""), Lines{});
  EXPECT_FALSE(lists_.IsKeyword("sphere"));
  EXPECT_FALSE(lists_.IsKeyword(""));
  EXPECT_EQ(ReadBytes(ListFile()), "");
}

TEST_F(KeywordsTest, AHundredThousandEntriesLoadAndAnswer) {
  Lines words;
  for (int i = 0; i < 100'000; ++i) {
    words.emplace_back("w");
    words.back() += std::to_string(i);
  }
  std::shuffle(words.begin(), words.end(), std::mt19937(3));
  // The reference keeps the returned copy alive to the end of the test.
  const Lines& list = LoadFrom(Joined(words));
  ASSERT_EQ(list.size(), 100'000u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  for (std::string_view word : {"w0", "w32767", "w32768", "w65536", "w99999"}) {
    EXPECT_TRUE(lists_.IsKeyword(word)) << word;
  }
  // The entries have 2 to 6 bytes, so "w" is too short and "w100000" too long; "W0" fails on its
  // first byte, and "w-1" gets as far as the table.
  for (std::string_view word : {"w", "w100000", "w-1", "W0"}) {
    EXPECT_FALSE(lists_.IsKeyword(word)) << word;
  }
}

TEST_F(KeywordsTest, WriterReplacesWhateverTheFileHeld) {
  std::string junk;
  // 1000 lines of 20 bytes make 20,000, more than the 4494 of the default file, so a writer that
  // only overwrote the start would leave a tail and another fingerprint.
  for (int i = 0; i < 1000; ++i) junk += "not a default line\r\n";
  WriteBytes(ListFile(), junk);
  modKeywords::CreateKeywordsFile();
  EXPECT_EQ(Fingerprint(ReadBytes(ListFile())), kDefaultFileFingerprint);
}

TEST_F(KeywordsTest, FolderNamedLikeTheListFailsWithTheWritersErrorAndStays) {
  fs::create_directory(ListFile());
  // A file inside shows whether the failed load emptied or replaced the folder.
  WriteBytes(program_.File("keywords.txt/inside"), "kept");
  auto error = ErrorOf([&] { modKeywords::LoadKeywords(lists_); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), platform::ErrorNumber::PathFileAccessError);
  EXPECT_EQ(ReadBytes(program_.File("keywords.txt/inside")), "kept");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"keywords.txt"});
}

TEST_F(KeywordsTest, UnreadableFileFailsWithItsErrorPassedOnUnchanged) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
  WriteBytes(ListFile(), "sphere\r\n");
  fs::permissions(ListFile(), fs::perms::none);
  // Opening the file directly gives the error to compare with: the load has to pass on the same
  // source and help fields.
  auto direct = ErrorOf([&] {
    platform::FileSystemObject().GetFile(ListFile())
        .OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
  });
  auto error = ErrorOf([&] { modKeywords::LoadKeywords(lists_); });
  // Restored before the assertions, since a failing ASSERT leaves the test at once and the file
  // would stay unreadable.
  fs::permissions(ListFile(), fs::perms::owner_all);
  ASSERT_TRUE(direct.has_value());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Number(), platform::ErrorNumber::PermissionDenied);
  EXPECT_EQ(error->Description(), platform::DescriptionOf(platform::ErrorNumber::PermissionDenied));
  EXPECT_EQ(error->Source(), direct->Source());
  EXPECT_EQ(error->HelpFile(), direct->HelpFile());
  EXPECT_EQ(error->HelpContext(), direct->HelpContext());
  EXPECT_EQ(ReadBytes(ListFile()), "sphere\r\n");
}

TEST_F(KeywordsTest, MissingFileInAFolderThatCannotBeWrittenFailsWithTheWritersError) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root writes into every folder";
  // Without the write permission the folder can still be searched, so the list file is found
  // missing and the failure comes from writing it.
  fs::permissions(program_.Folder().Path(), fs::perms::owner_read | fs::perms::owner_exec);
  auto error = ErrorOf([&] { modKeywords::LoadKeywords(lists_); });
  auto writersError = ErrorOf(modKeywords::CreateKeywordsFile);
  fs::permissions(program_.Folder().Path(), fs::perms::owner_all);
  ASSERT_TRUE(error.has_value());
  ASSERT_TRUE(writersError.has_value());
  EXPECT_EQ(error->Number(), writersError->Number());
  EXPECT_EQ(error->Source(), writersError->Source());
  // The missing file is only what led to the write; the caller gets the error of the write itself.
  EXPECT_NE(error->Number(), platform::ErrorNumber::FileNotFound);
  EXPECT_TRUE(FolderNames().empty());
}

}  // namespace
