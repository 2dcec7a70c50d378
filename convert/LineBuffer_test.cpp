#include "convert/LineBuffer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextCodec.h"

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const convert::LineBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

// `parts` one after the other, appended in turn: gcc 12 warns about some chains of + at -O1.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

Lines Concatenated(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// The lines of `text` as the file reader splits it, a line at a time, without their trailing
// spaces.
Lines ReaderLinesOf(const std::string& text) {
  Lines lines;
  platform::LineReader reader(text);
  while (!reader.AtEnd()) {
    std::string line(reader.NextLine());
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST(LineBufferTest, LinesWrittenInPlaceKeepTheSizeTheyCameTo) {
  convert::LineBuffer buffer;
  for (const std::string& line : {std::string("ab"), std::string(100000, 'y'), std::string()}) {
    char* room = buffer.LineRoom(2 * line.size() + 1);
    std::copy(line.begin(), line.end(), room);
    buffer.AddWrittenLine(line.size());
  }
  EXPECT_EQ(LinesOf(buffer), (Lines{"ab", std::string(100000, 'y'), ""}));
}

TEST(LineBufferTest, AReusedBufferTakesNewLinesInTheRoomItKept) {
  convert::LineBuffer buffer(Lines{std::string(100000, 'a'), "b"});
  buffer.Reuse();
  EXPECT_TRUE(buffer.empty());
  const char* room = buffer.LineRoom(10);
  buffer.AddWrittenLine(0);
  EXPECT_EQ(buffer.LineRoom(10), room) << "a kept block is filled from its start";
  buffer.push_back("c");
  EXPECT_EQ(LinesOf(buffer), (Lines{"", "c"}));
}

TEST(LineBufferTest, LinesThatTookSeveralBlocksFitInOneWhenReused) {
  const Lines batch(40, std::string(10000, 'w'));  // 400 KB: more than the first blocks
  convert::LineBuffer buffer(batch);
  auto refill = [&] {
    buffer.Reuse();
    std::vector<const char*> rooms;
    for (const std::string& line : batch) {
      rooms.push_back(buffer.LineRoom(line.size()));
      buffer.push_back(line);
    }
    return rooms;
  };
  const std::vector<const char*> rooms = refill();
  for (std::size_t i = 1; i < rooms.size(); ++i) {
    EXPECT_EQ(rooms[i], rooms[0] + i * batch[0].size()) << "line " << i << " in the same block";
  }
  EXPECT_EQ(refill(), rooms) << "refilled in the same room";
  EXPECT_EQ(LinesOf(buffer), batch);
}

// As the highlighter fills a batch: each line asks for the most it could come to, four
// times its size and one more, and all of that was set aside at the start.
TEST(LineBufferTest, LinesWhoseRoomWasReservedShareOneBlock) {
  const Lines batch(40, std::string(10000, 'w'));
  convert::LineBuffer buffer;
  buffer.ReserveText(batch.size() * (4 * batch[0].size() + 1));
  std::vector<const char*> rooms;
  for (const std::string& line : batch) {
    char* room = buffer.LineRoom(4 * line.size() + 1);
    rooms.push_back(room);
    std::copy(line.begin(), line.end(), room);
    buffer.AddWrittenLine(line.size());
  }
  for (std::size_t i = 1; i < rooms.size(); ++i) {
    EXPECT_EQ(rooms[i], rooms[0] + i * batch[0].size()) << "line " << i << " in the same block";
  }
  EXPECT_EQ(LinesOf(buffer), batch);
}

// Line ends are sought 64 bytes at a time, so the cases put a CR, a CR LF and trailing spaces
// on each side of the 64th byte as well as within a piece.
TEST(LineBufferTest, KeptLinesAreTheLinesOfTheTextWithoutTrailingSpaces) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const std::string a63(63, 'a');
  std::string emptyLines;  // more than a line array starts with room for
  for (int i = 0; i < 5000; ++i) emptyLines += "\r\n";
  const Case cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"\r\r\n\n", {"", "", ""}},
      {"\n\r", {"", ""}},
      {"x  \r\n  \n \t \r", {"x", "", " \t"}},
      {Joined({a63, "\r\nb"}), {a63, "b"}},
      {Joined({a63, "\rb"}), {a63, "b"}},
      {Joined({a63, "\r"}), {a63}},
      {Joined({a63, "a\r"}), {Joined({a63, "a"})}},
      {Joined({a63, "\n\r\n"}), {a63, ""}},
      {Joined({"a", std::string(100, ' '), "\n"}), {"a"}},
      {Joined({std::string(130, ' '), "\r\nz  "}), {"", "z"}},
      {emptyLines, Lines(5000, "")},
      // Runs of empty lines that fill whole pieces of the text, in and out of step with them.
      {Joined({emptyLines, "b"}), Concatenated({Lines(5000, ""), {"b"}})},
      {Joined({"\n", emptyLines, "b"}), Concatenated({Lines(5001, ""), {"b"}})},
      {Joined({a63, "\r", std::string(200, '\n'), "c"}),
       Concatenated({{a63}, Lines(199, ""), {"c"}})},
      {Joined({std::string(128, '\n'), "d "}), Concatenated({Lines(128, ""), {"d"}})},
  };
  for (const Case& c : cases) {
    convert::LineBuffer buffer;
    buffer.KeepLinesWithoutTrailingSpaces(c.text);
    EXPECT_EQ(LinesOf(buffer), c.lines) << testing::PrintToString(c.text);
  }
}

// Every mix of line ends, spaces and text splits as the file reader splits a line at a time.
TEST(LineBufferTest, KeptLinesAreSplitAsTheLineReaderSplitsThem) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> sizes(0, 300);
  std::uniform_int_distribution<std::size_t> bytes(0, 3);
  for (int round = 0; round < 2000; ++round) {
    std::string text(sizes(random), ' ');
    for (char& c : text) c = " a\r\n"[bytes(random)];
    convert::LineBuffer buffer;
    buffer.KeepLinesWithoutTrailingSpaces(text);
    ASSERT_EQ(LinesOf(buffer), ReaderLinesOf(text)) << testing::PrintToString(text);
  }
}

// Text with long runs of one kind of line end, which fill whole pieces that the buffer
// searches at a time, splits as the file reader splits a line at a time.
TEST(LineBufferTest, RunsOfLineEndsSplitAsTheLineReaderSplitsThem) {
  const std::string_view fragments[] = {"\r\n", "\n", "\r", "a", " "};
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<std::size_t> runLength(1, 150);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int run = 0; run < 6; ++run) {
      const std::string_view fragment = fragments[pick(random)];
      for (std::size_t n = runLength(random); n > 0; --n) text += fragment;
    }
    convert::LineBuffer buffer;
    buffer.KeepLinesWithoutTrailingSpaces(text);
    ASSERT_EQ(LinesOf(buffer), ReaderLinesOf(text)) << testing::PrintToString(text);
  }
}

// Line ends are sought from the back 64 bytes at a time, so the cases put the last one on
// each side of the 64th and 128th byte from the end, and at the very start.
TEST(LineBufferTest, TheLastLineEndIsFoundWhereverItLies) {
  struct Case {
    std::string text;
    std::size_t found;
  };
  const std::string a64(64, 'a');
  const std::size_t none = std::string_view::npos;
  const Case cases[] = {
      {"", none},
      {"a", none},
      {"\n", 0},
      {"\r", 0},
      {"a\r\nb", 2},
      {"\n\r", 1},
      {a64, none},
      {Joined({a64, a64, "a"}), none},
      {Joined({"\n", a64}), 0},
      {Joined({"\r", a64, a64}), 0},
      {Joined({"a\n", a64, a64}), 1},
      {Joined({"\n", a64.substr(1)}), 0},
      {Joined({"\r", a64.substr(2)}), 0},
      {Joined({a64, "\n"}), 64},
      {Joined({a64.substr(1), "\n", a64}), 63},
      {Joined({a64, "\r", a64.substr(1)}), 64},
      {Joined({"\n", a64, "\r", a64}), 65},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert::FindLastLineEnd(c.text), c.found) << testing::PrintToString(c.text);
  }
  // Texts of a few line ends, the last of them often far from the end, or none.
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> sizes(0, 400);
  std::uniform_int_distribution<int> picks(0, 99);
  for (int round = 0; round < 2000; ++round) {
    std::string text(sizes(random), 'a');
    for (char& c : text) {
      const int pick = picks(random);
      if (pick < 2) c = pick == 0 ? '\r' : '\n';
    }
    ASSERT_EQ(convert::FindLastLineEnd(text), text.find_last_of("\r\n"))
        << testing::PrintToString(text);
  }
}

TEST(LineBufferTest, EmptyLinesAreCountedUpToTheFirstLineWithText) {
  const convert::LineBuffer buffer(Lines{"", "", "", "a", "", "", "", "", "", "b", " ", ""});
  struct Case {
    std::size_t first;
    std::size_t last;
    std::size_t count;
  };
  const Case cases[] = {
      {0, 12, 3}, {3, 12, 0}, {4, 12, 5},  {4, 8, 4},   {4, 9, 5},   {5, 9, 4},
      {1, 2, 1},  {2, 2, 0},  {10, 12, 0}, {11, 12, 1}, {12, 12, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buffer.CountEmptyLines(c.first, c.last), c.count) << c.first << " to " << c.last;
  }
}

TEST(LineBufferTest, KeptLinesPointIntoTheirTextAndAReusedBufferKeepsAnother) {
  const std::string first = "ab\r\ncd";
  const std::string second = "  e";
  convert::LineBuffer buffer;
  buffer.KeepLinesWithoutTrailingSpaces(first);
  EXPECT_EQ(buffer[1].data(), first.data() + 4);
  buffer.Reuse();
  buffer.KeepLinesWithoutTrailingSpaces(second);
  EXPECT_EQ(buffer[0].data(), second.data());
  EXPECT_EQ(LinesOf(buffer), (Lines{"  e"}));
}

// Lines may be read ahead past where the buffer holds them itself, and past kept lines only
// as far as their keeper said; a copy holds them itself, with what the buffer says of them.
TEST(LineBufferTest, KeptLinesAreReadAheadOnlyAsFarAsTheirKeeperSays) {
  const std::string text = "ab\ncd" + std::string(convert::LineBuffer::kReadAhead + 1, ' ');
  convert::LineBuffer kept;
  kept.KeepLinesWithoutTrailingSpaces(std::string_view(text).substr(0, 5));
  EXPECT_FALSE(kept.CanReadAhead());
  kept.Reuse();
  kept.KeepLinesWithoutTrailingSpaces(std::string_view(text).substr(0, 5), 5);
  EXPECT_FALSE(kept.CanReadAhead());
  kept.Reuse();
  kept.KeepLinesWithoutTrailingSpaces(std::string_view(text).substr(0, 5), text.size());
  EXPECT_TRUE(kept.CanReadAhead());
  kept.Reuse();
  kept.AddKeptLine(std::string_view(text).substr(3, 2));
  EXPECT_FALSE(kept.CanReadAhead());
  kept.AddKeptLine(std::string_view(text).substr(5, 1), text.size() - 5);
  EXPECT_TRUE(kept.CanReadAhead());
  kept.SetLastLineGoesOn(true);
  kept.SetNextByte('x');
  kept.SetCommentInFront('*');

  EXPECT_TRUE(convert::LineBuffer().CanReadAhead());
  EXPECT_TRUE(convert::LineBuffer(Lines{"a", "bc"}).CanReadAhead());
  const convert::LineBuffer copy = kept.Copy();
  EXPECT_TRUE(copy.CanReadAhead());
  EXPECT_EQ(LinesOf(copy), (Lines{"cd", " "}));
  EXPECT_NE(copy[0].data(), text.data() + 3);
  EXPECT_TRUE(copy.LastLineGoesOn());
  EXPECT_EQ(copy.NextByte(), 'x');
  EXPECT_EQ(copy.CommentInFront(), '*');
}

TEST(LineBufferTest, AMovedBufferTakesItsLinesAlongAndLeavesAnEmptyOne) {
  convert::LineBuffer buffer(Lines{"a", "bc"});
  buffer.SetLastLineGoesOn(true);
  convert::LineBuffer moved(std::move(buffer));
  EXPECT_EQ(LinesOf(moved), (Lines{"a", "bc"}));
  EXPECT_TRUE(moved.LastLineGoesOn());
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(buffer.LastLineGoesOn());
  buffer.push_back("d");
  EXPECT_EQ(LinesOf(buffer), (Lines{"d"}));
  EXPECT_EQ(LinesOf(moved), (Lines{"a", "bc"}));
}

}  // namespace
