#include "convert/modFileIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

using testsupport::ErrorNumberOf;
using testsupport::Repeated;
using testsupport::WriteBytes;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class FileIOTest : public ::testing::Test {
 protected:
  // Reads `bytes` as a scene file, in batches of `batchBytes`, and returns all its lines, each
  // put together from the parts it was cut into; `cuts` gets where each line was cut, and
  // `largestBatch` the most text a batch held.
  Lines Read(std::string_view bytes, std::size_t batchBytes = std::size_t{1} << 17,
             std::vector<std::vector<std::size_t>>* cuts = nullptr,
             std::size_t* largestBatch = nullptr) {
    WriteBytes(folder_.File("scene.pov"), bytes);
    modFileIO::SceneReader reader(folder_.File("scene.pov"), definition_);
    Lines lines;
    std::vector<std::vector<std::size_t>> lineCuts;
    bool goesOn = false;  // the last line read goes on in the next batch
    std::string text;
    convert::LineBuffer batch;
    for (;;) {
      switch (reader.ReadBatch(batchBytes, text, batch)) {
        case modFileIO::SceneReader::ReadResult::Lines:
          EXPECT_FALSE(batch.empty());
          if (largestBatch) *largestBatch = std::max(*largestBatch, text.size());
          for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i == 0 && goesOn) {
              lineCuts.back().push_back(lines.back().size());
              lines.back() += batch[0];
            } else {
              lines.emplace_back(batch[i]);
              lineCuts.emplace_back();
            }
          }
          goesOn = batch.LastLineGoesOn();
          break;
        case modFileIO::SceneReader::ReadResult::StartOver:
          lines.clear();
          lineCuts.clear();
          goesOn = false;
          break;
        case modFileIO::SceneReader::ReadResult::End:
          EXPECT_FALSE(goesOn) << "the last line is whole";
          if (cuts) *cuts = lineCuts;
          return lines;
      }
    }
  }

  testsupport::TempFolder folder_;
  const modVELMORA::HighlighterDefinition definition_{testsupport::DefaultLists()};
};

TEST_F(FileIOTest, ReaderKeepsLinesAsReadWithoutTrailingSpaces) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\xEF\xBB\xBF", {}},
      {"\r\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\n\r\n", {"a", "b", "c", ""}},
      {"  x  \r\n", {"  x"}},
      {"     \r\n", {""}},
      {"x  \t  \r\n", {"x  \t"}},
      {"\xEF\xBB\xBFsphere {}\r\n", {"sphere {}"}},
      {"caf\xE9 \x80", {"caf\xC3\xA9 \xE2\x82\xAC"}},
      {std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0",
                   10),
       {"a", "b"}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
      // Runs of spaces longer than a batch: before more of the line, at its end, at the end
      // of the scene, and a whole line of them.
      {"x" + std::string(40, ' ') + "y\r\n", {"x" + std::string(40, ' ') + "y"}},
      {"x" + std::string(40, ' ') + "\r\nz", {"x", "z"}},
      {"x" + std::string(40, ' ') + "\rz", {"x", "z"}},
      {"x" + std::string(40, ' '), {"x"}},
      {std::string(40, ' '), {""}},
      {std::string(40, ' ') + "\n" + std::string(40, ' ') + "y", {"", std::string(40, ' ') + "y"}},
  };
  for (const Case& c : cases) {
    for (std::size_t batchBytes : {1, 2, 3, 5, 1 << 17}) {
      EXPECT_EQ(Read(c.bytes, batchBytes), c.lines)
          << testing::PrintToString(c.bytes) << " in batches of " << batchBytes;
    }
  }
}

// A batch ends after a whole line or inside a line no shorter than the batch, wherever the
// pieces of the file are cut: between the CR and LF of one line end, inside a character,
// inside a UTF-16 surrogate pair.
TEST_F(FileIOTest, BatchesHoldWholeLinesOrPartsOfLinesAndWholeCharacters) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"ab\r\ncd\r\n\r\nef", {"ab", "cd", "", "ef"}},
      {"ab\r\rcd\n\r", {"ab", "", "cd", ""}},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n\xE2\x86\x92",
       {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x86\x92"}},
      {std::string("\xFF\xFE"
                   "a\0\x3D\xD8\x00\xDE\r\0\n\0\x3D\xD8",
                   14),
       {"a\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}},
      {std::string("\xFE\xFF"
                   "\xD8\x3D\xDE\x00\0\r\0\n\0b\0",
                   13),
       {"\xF0\x9F\x98\x80", "b\xEF\xBF\xBD"}},
  };
  for (const Case& c : cases) {
    for (std::size_t batchBytes = 1; batchBytes <= c.bytes.size() + 1; ++batchBytes) {
      EXPECT_EQ(Read(c.bytes, batchBytes), c.lines)
          << testing::PrintToString(c.bytes) << " in batches of " << batchBytes;
    }
  }
}

// A line longer than a batch is cut only where the highlighter can go on, never inside the
// spaces that end the line; the spaces at a cut stay, those at the line's end go.
TEST_F(FileIOTest, ALongLineIsCutWhereTheHighlighterCanGoOn) {
  const std::string line =
      "#declare Name_1=<1.5,-2e3>; \"caf\xC3\xA9 \xE2\x86\x92\" /* c*/ //x/*   y{z}\t(w) *";
  const std::string scene = line + "   \r\n" + line;
  // `text` is where the line was read from: the scene for the first, with its trailing spaces.
  auto mayCutBefore = [&](std::string_view text, std::size_t pos) {
    const std::size_t afterSpaces = text.find_first_not_of(' ', pos);
    const bool inSpacesThatEndTheLine = text[pos - 1] == ' ' && text[pos] == ' ' &&
                                        (afterSpaces == std::string_view::npos ||
                                         text[afterSpaces] == '\r' || text[afterSpaces] == '\n');
    return definition_.MayCutSeeingNextByte(text, pos) && !inSpacesThatEndTheLine;
  };
  bool cutSomewhere = false;
  for (std::size_t batchBytes = 1; batchBytes <= scene.size(); ++batchBytes) {
    std::vector<std::vector<std::size_t>> cuts;
    ASSERT_EQ(Read(scene, batchBytes, &cuts), (Lines{line, line})) << "batches of " << batchBytes;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      for (std::size_t cut : cuts[i]) {
        EXPECT_TRUE(mayCutBefore(i == 0 ? scene : line, cut))
            << "line " << i << " cut before byte " << cut << " in batches of " << batchBytes;
      }
      cutSomewhere = cutSomewhere || !cuts[i].empty();
    }
    if (batchBytes == 1) {
      EXPECT_GT(cuts[0].size(), 20u) << "small batches cut the line often";
    }
  }
  EXPECT_TRUE(cutSomewhere);
}

// However long a line, a batch holds at most about two batches of its text: a word and a
// run of "*/" too, which no cut before the next byte is known can split.
TEST_F(FileIOTest, ALongLineOfAnyShapeComesInBatchesOfBoundedSize) {
  const std::size_t batchBytes = 256;
  const std::size_t length = 100 * batchBytes;
  const std::string shapes[] = {
      std::string(length, '<'),
      std::string(length, '+'),
      std::string(length, '='),
      std::string(length, '/'),
      std::string(length, ' ') + "x",
      "x" + std::string(length, ' ') + "y",
      "x" + std::string(length, ' '),
      std::string(length / 2, '*') + std::string(length / 2, '/'),
      std::string(length, 'w'),
      std::string(length, '7'),
      "x " + std::string(length, 'w') + "//",
      Repeated("*/", length / 2),
      Repeated("{", length),
      Repeated("a}", length / 2),
      Repeated("\xC3\xA9", length / 2),
  };
  for (const std::string& line : shapes) {
    for (const std::string_view end : {"", "\r\n"}) {
      std::size_t largest = 0;
      const std::string scene = line + std::string(end) + "next";
      const Lines expected = end.empty()
                                 ? Lines{line + "next"}
                                 : Lines{line.substr(0, line.find_last_not_of(' ') + 1), "next"};
      EXPECT_EQ(Read(scene, batchBytes, nullptr, &largest), expected);
      EXPECT_LE(largest, 2 * batchBytes) << line.substr(0, 4) << "... " << line.size();
    }
  }
}

// Lines shorter than a batch come whole, a batch ending after the last whole line of the
// text read however far back that line ends: no batch holds more than a batch of text.
TEST_F(FileIOTest, ABatchEndsAfterItsLastWholeLineHoweverFarBackThatEnds) {
  std::string scene;
  Lines expected;
  for (std::size_t size : {0, 1, 62, 63, 64, 65, 127, 128, 129, 190, 250}) {
    for (std::string_view end : {"\r\n", "\n", "\r"}) {
      expected.push_back(std::string(size, 'x'));
      scene += expected.back() + std::string(end);
    }
  }
  for (std::size_t batchBytes : {256, 300, 1000}) {
    std::vector<std::vector<std::size_t>> cuts;
    std::size_t largest = 0;
    EXPECT_EQ(Read(scene, batchBytes, &cuts, &largest), expected) << "batches of " << batchBytes;
    EXPECT_EQ(cuts, std::vector<std::vector<std::size_t>>(expected.size()))
        << "batches of " << batchBytes;
    EXPECT_LE(largest, batchBytes);
  }
}

// The whole scene must be UTF-8 for any of it to be read so: the first byte that is not,
// many batches in, starts the reading over as Windows-1252.
TEST_F(FileIOTest, AByteThatIsNoUtf8ManyBatchesInReadsTheWholeSceneAsWindows1252) {
  std::string scene;
  Lines expected;
  for (int i = 0; i < 2000; ++i) {
    scene += "caf\xC3\xA9 " + std::to_string(i) + "\r\n";
    expected.push_back("caf\xC3\x83\xC2\xA9 " + std::to_string(i));
  }
  scene += "\xE9t\xE9\r\n";
  expected.push_back("\xC3\xA9t\xC3\xA9");
  for (std::size_t batchBytes : {64, 4096}) {
    EXPECT_EQ(Read(scene, batchBytes), expected) << "batches of " << batchBytes;
  }
}

TEST_F(FileIOTest, ReaderFailuresRaise) {
  fs::create_directory(folder_.Path() / "folder.pov");
  struct Case {
    std::string path;
    int number;
  };
  const Case cases[] = {
      {folder_.File("missing.pov"), platform::ErrorNumber::FileNotFound},
      {folder_.File("folder.pov"), platform::ErrorNumber::FileNotFound},
      {folder_.File("missing/scene.pov"), platform::ErrorNumber::FileNotFound},
      {"", platform::ErrorNumber::FileNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { modFileIO::SceneReader reader(c.path, definition_); }), c.number)
        << c.path;
  }
}

TEST_F(FileIOTest, UnreadableSceneRaisesPermissionDenied) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoPermissionBitsOnWindows;
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root reads every file";
  WriteBytes(folder_.File("locked.pov"), "sphere\r\n");
  fs::permissions(folder_.File("locked.pov"), fs::perms::none);
  EXPECT_EQ(ErrorNumberOf(
                [&] { modFileIO::SceneReader reader(folder_.File("locked.pov"), definition_); }),
            platform::ErrorNumber::PermissionDenied);
}

}  // namespace
