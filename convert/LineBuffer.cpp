#include "convert/LineBuffer.h"

#include <algorithm>
#include <utility>

#include "platform/Memory.h"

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

void LineBuffer::reserve(std::size_t lineCount) {
  lines_.reserve(lineCount);
  platform::PreferLargePages(lines_.data(), lines_.capacity() * sizeof(std::string_view));
}

void LineBuffer::Reuse() noexcept {
  lines_.clear();
  if (blocks_.empty()) return;
  auto largest =
      std::max_element(blocks_.begin(), blocks_.end(),
                       [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
  Block kept = std::move(*largest);
  kept.used = 0;
  blocks_.clear();
  blocks_.push_back(std::move(kept));
}

void LineBuffer::push_back(std::string_view line) {
  char* room = LineRoom(line.size());
  std::copy(line.begin(), line.end(), room);
  AddWrittenLine(line.size());
}

char* LineBuffer::LineRoom(std::size_t maxSize) {
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < maxSize) {
    const std::size_t capacity = std::max(maxSize, NextBlockSize(blocks_.size()));
    blocks_.push_back(Block{platform::AllocateTextBlock(capacity), capacity, 0});
  }
  return blocks_.back().bytes.get() + blocks_.back().used;
}

void LineBuffer::AddWrittenLine(std::size_t size) {
  Block& block = blocks_.back();
  lines_.emplace_back(block.bytes.get() + block.used, size);
  block.used += size;
}

}  // namespace convert
