// The line buffer that the conversion stages hand on: an array of lines whose text lives in
// a few large blocks that the buffer owns, or in a text that outlives it, not in one
// allocation per line. The reader points into the batch's text; the highlighter writes each
// new line straight into a block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace convert {

// The room to set aside for `bytes` in a buffer that is refilled batch after batch: half as
// much again, so that it grows once, not again for each batch that makes a little more than
// the one before. Each time room grows, the room before is freed, and freeing memory
// interrupts every thread of the run. The spare is bounded so that the room for one very
// long line asks the system for little more than the line needs.
constexpr std::size_t RoomToSpare(std::size_t bytes) noexcept {
  constexpr std::size_t kMostSpare = std::size_t{64} << 20;
  return bytes + std::min(bytes / 2, kMostSpare);
}

class LineBuffer {
 public:
  using const_iterator = std::vector<std::string_view>::const_iterator;

  LineBuffer() = default;
  // A buffer holding a copy of each of `lines`.
  template <typename Lines>
  explicit LineBuffer(const Lines& lines) {
    for (const auto& line : lines) push_back(line);
  }
  LineBuffer(LineBuffer&&) noexcept = default;
  LineBuffer& operator=(LineBuffer&&) noexcept = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  std::size_t size() const noexcept { return lines_.size(); }
  bool empty() const noexcept { return lines_.empty(); }
  std::string_view operator[](std::size_t index) const noexcept { return lines_[index]; }
  const_iterator begin() const noexcept { return lines_.begin(); }
  const_iterator end() const noexcept { return lines_.end(); }

  void reserve(std::size_t lineCount) { lines_.reserve(lineCount); }
  // Whether the last line is only the first part of a scene line that goes on in the next
  // batch: a line longer than a batch is cut, and only its last part ends the line.
  bool LastLineGoesOn() const noexcept { return lastLineGoesOn_; }
  void SetLastLineGoesOn(bool goesOn) noexcept { lastLineGoesOn_ = goesOn; }
  // Room for `bytes` of line text in one block (with RoomToSpare), which LineRoom then hands
  // out until it is used up: lines whose room is set aside at once share one allocation.
  void ReserveText(std::size_t bytes);
  // Empties the buffer for lines of the same kind, keeping its line array and room for as
  // many lines in one block, so that a buffer refilled with batches of a scene allocates
  // nothing once it has held the largest.
  void Reuse() noexcept;
  // Appends a copy of `line`.
  void push_back(std::string_view line);

  // Appends `line`, which lies in a text that outlives the buffer's use of it.
  void AddKeptLine(std::string_view line) { lines_.push_back(line); }

  // Room for a line of up to `maxSize` bytes, to be written in place and then appended by
  // AddWrittenLine with the size it came to. Valid until the next change of the buffer.
  char* LineRoom(std::size_t maxSize);
  void AddWrittenLine(std::size_t size);

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };

  bool HasRoom(std::size_t bytes) const noexcept {
    return !blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= bytes;
  }
  void AddBlock(std::size_t leastSize);

  std::vector<std::string_view> lines_;
  std::vector<Block> blocks_;
  std::size_t firstBlockSize_ = 0;  // the least room the first block is given
  bool lastLineGoesOn_ = false;
};

}  // namespace convert
