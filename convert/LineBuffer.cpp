#include "convert/LineBuffer.h"

#include <algorithm>

namespace convert {
namespace {

// Each block of a line buffer is twice the one before, from a size that costs a short scene
// nothing up to one that takes a large scene in a few allocations.
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
constexpr std::size_t kBlockDoublings = 8;

std::size_t NextBlockSize(std::size_t blockCount) {
  return kSmallestBlock << std::min(blockCount, kBlockDoublings);
}

}  // namespace

void LineBuffer::Reuse() noexcept {
  lines_.clear();
  lastLineGoesOn_ = false;
  if (blocks_.size() == 1) {
    blocks_.front().used = 0;
    return;
  }
  // Lines that took several blocks get one as large as them all the next time.
  firstBlockSize_ = 0;
  for (const Block& block : blocks_) firstBlockSize_ += block.capacity;
  blocks_.clear();
}

void LineBuffer::push_back(std::string_view line) {
  char* room = LineRoom(line.size());
  std::copy(line.begin(), line.end(), room);
  AddWrittenLine(line.size());
}

void LineBuffer::ReserveText(std::size_t bytes) {
  if (!HasRoom(bytes)) AddBlock(RoomToSpare(bytes));
}

char* LineBuffer::LineRoom(std::size_t maxSize) {
  if (!HasRoom(maxSize)) AddBlock(maxSize);
  return blocks_.back().bytes.get() + blocks_.back().used;
}

void LineBuffer::AddBlock(std::size_t leastSize) {
  const std::size_t capacity = std::max(
      {leastSize, NextBlockSize(blocks_.size()), blocks_.empty() ? firstBlockSize_ : 0});
  blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
}

void LineBuffer::AddWrittenLine(std::size_t size) {
  Block& block = blocks_.back();
  lines_.emplace_back(block.bytes.get() + block.used, size);
  block.used += size;
}

}  // namespace convert
