#include "convert/LineBuffer.h"

#include <algorithm>
#include <iterator>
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

std::size_t LineBuffer::TextSize() const noexcept {
  std::size_t size = 0;
  for (std::string_view line : lines_) size += line.size() + 1;
  return size;
}

std::vector<std::size_t> LineBuffer::RunsOf(std::size_t bytes) const {
  std::vector<std::size_t> bounds{0};
  std::size_t taken = 0;
  for (std::size_t index = 0; index < lines_.size(); ++index) {
    taken += lines_[index].size() + 1;
    if (taken >= bytes || index + 1 == lines_.size()) {
      bounds.push_back(index + 1);
      taken = 0;
    }
  }
  return bounds;
}

void LineBuffer::reserve(std::size_t lineCount) {
  lines_.reserve(lineCount);
  platform::PreferLargePages(lines_.data(), lines_.capacity() * sizeof(std::string_view));
}

void LineBuffer::clear() noexcept {
  lines_.clear();
  blocks_.clear();
  keptTexts_.clear();
}

void LineBuffer::push_back(std::string_view line) {
  char* room = LineRoom(line.size());
  std::copy(line.begin(), line.end(), room);
  AddWrittenLine(line.size());
}

void LineBuffer::Append(LineBuffer&& other) {
  if (empty()) {
    *this = std::move(other);
    other.clear();
    return;
  }
  lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
  // Blocks and kept texts move without their bytes, so the lines keep pointing at them.
  std::move(other.blocks_.begin(), other.blocks_.end(), std::back_inserter(blocks_));
  std::move(other.keptTexts_.begin(), other.keptTexts_.end(), std::back_inserter(keptTexts_));
  other.clear();
}

std::string_view LineBuffer::KeepText(std::string text) {
  return *keptTexts_.emplace_back(std::make_unique<const std::string>(std::move(text)));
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
