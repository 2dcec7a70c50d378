#include "convert/LineBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const convert::LineBuffer& buffer) { return {buffer.begin(), buffer.end()}; }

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

}  // namespace
