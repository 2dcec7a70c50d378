#include "convert/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const convert::LineBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

TEST(LineBufferTest, RunsOfCutsAfterEachRunOfAtLeastTheGivenSize) {
  struct Case {
    Lines lines;
    std::size_t bytes;
    std::vector<std::size_t> bounds;
  };
  const Case cases[] = {
      {{}, 10, {0}},
      {{"abc"}, 100, {0, 1}},
      // Each line counts its line end: 4, 2, 4, 1 bytes.
      {{"abc", "d", "efg", ""}, 4, {0, 1, 3, 4}},
      {{"abc", "d", "efg", ""}, 6, {0, 2, 4}},
      {{"abc", "d", "efg", ""}, 1, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert::LineBuffer(c.lines).RunsOf(c.bytes), c.bounds)
        << testing::PrintToString(c.lines) << " in runs of " << c.bytes;
  }
}

// The appended lines point into blocks the buffer now owns: they outlive the other buffer.
TEST(LineBufferTest, AppendTakesTheLinesOverWithTheirText) {
  convert::LineBuffer all(Lines{"first"});
  {
    convert::LineBuffer kept;
    kept.AddKeptLine(kept.KeepText("kept text").substr(0, 4));
    convert::LineBuffer more(Lines{"second", std::string(200000, 'x')});
    all.Append(std::move(more));
    all.Append(std::move(kept));
    EXPECT_TRUE(more.empty());
  }
  EXPECT_EQ(LinesOf(all), (Lines{"first", "second", std::string(200000, 'x'), "kept"}));
  EXPECT_EQ(all.TextSize(), 6u + 7u + 200001u + 5u);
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

}  // namespace
