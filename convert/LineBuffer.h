// The line buffer that the conversion stages hand on: the lines of one text, either a text
// that outlives the buffer or the buffer's own block, each line as its begin and end in that
// text, all in one array. The reader's lines point into the batch's text; the highlighter
// writes each new line straight into the block.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>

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

// Where the last CR or LF of `text` is, or std::string_view::npos when it holds neither:
// the end of its last line, sought from the back as LineBuffer seeks line ends.
std::size_t FindLastLineEnd(std::string_view text) noexcept;

class LineBuffer {
  // Where a line begins and ends in the buffer's text: any place memory allows, as a line
  // that cannot be cut is one buffer however long.
  using Offset = std::size_t;

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const char* text, const Offset* bounds) : text_(text), bounds_(bounds) {}
    std::string_view operator*() const noexcept {
      return {text_ + bounds_[0], bounds_[1] - bounds_[0]};
    }
    const_iterator& operator++() noexcept {
      bounds_ += 2;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const noexcept { return bounds_ == other.bounds_; }

   private:
    const char* text_ = nullptr;
    const Offset* bounds_ = nullptr;
  };

  // The highlighter reads a line in blocks, past its end too: this many bytes past the last
  // line's end, bytes that it never keeps.
  static constexpr std::size_t kReadAhead = 64;

  LineBuffer() = default;
  // A buffer holding a copy of each of `lines`.
  template <typename Lines>
  explicit LineBuffer(const Lines& lines) {
    for (const auto& line : lines) push_back(line);
  }
  LineBuffer(LineBuffer&& other) noexcept { *this = std::move(other); }
  LineBuffer& operator=(LineBuffer&& other) noexcept;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::string_view operator[](std::size_t index) const noexcept {
    assert(index < size_);
    return *const_iterator(text_, &bounds_[2 * index]);
  }
  // The text from the first line's begin to the last line's end: at least the lines' sizes
  // together, told without a step a line.
  std::size_t TextSpan() const noexcept {
    return size_ == 0 ? 0 : bounds_[2 * size_ - 1] - bounds_[0];
  }
  // How many empty lines follow one another from line `first` on, up to line `last`.
  std::size_t CountEmptyLines(std::size_t first, std::size_t last) const noexcept;
  const_iterator begin() const noexcept { return {text_, bounds_.get()}; }
  const_iterator end() const noexcept { return {text_, bounds_.get() + 2 * size_}; }

  // Room for `lineCount` lines in all, so that adding them allocates nothing more.
  void reserve(std::size_t lineCount);
  // Whether the last line is only the first part of a scene line that goes on in the next
  // batch: a line longer than a batch is cut, and only its last part ends the line.
  bool LastLineGoesOn() const noexcept { return lastLineGoesOn_; }
  void SetLastLineGoesOn(bool goesOn) noexcept { lastLineGoesOn_ = goesOn; }
  // For a last line that goes on: the byte the rest of the line starts with, as the
  // highlighter looks one byte ahead. 0 when it is not told.
  char NextByte() const noexcept { return nextByte_; }
  void SetNextByte(char byte) noexcept { nextByte_ = byte; }
  // When the first line starts with a word that goes on past the batch and a comment opener
  // ends further on, the comment opens in front of it: the opener's second byte ('/' or '*');
  // 0 otherwise.
  char CommentInFront() const noexcept { return commentInFront_; }
  void SetCommentInFront(char opener) noexcept { commentInFront_ = opener; }
  // Room for `bytes` more of line text in the block (with RoomToSpare), which LineRoom then
  // hands out until it is used up: the block grows at most once for lines whose room is set
  // aside at once.
  void ReserveText(std::size_t bytes);
  // Whether the kReadAhead bytes past the last line's end may be read: always where the
  // buffer holds its lines in its own block, and where the keeper of its lines said so.
  bool CanReadAhead() const noexcept {
    if (size_ == 0 || text_ == block_.get()) return true;
    return keptReadableEnd_ - (text_ + bounds_[2 * size_ - 1]) >=
           static_cast<std::ptrdiff_t>(kReadAhead);
  }
  // A copy of the lines held in the copy's own block, with what the buffer says of them.
  LineBuffer Copy() const;
  // Empties the buffer for lines of the same kind, keeping its line array and its block, so
  // that a buffer refilled with batches of a scene allocates nothing once it has held the
  // largest.
  void Reuse() noexcept;
  // Appends a copy of `line`.
  void push_back(std::string_view line);

  // The lines kept by a buffer lie in a text that outlives the buffer's use of them; the
  // lines of one buffer all lie in one text, the one its first line lies in, and a buffer
  // keeps lines or writes them, not both.
  // Appends `line`; the `readable` bytes from its start may be read (CanReadAhead), at
  // least its own.
  void AddKeptLine(std::string_view line) { AddKeptLine(line, line.size()); }
  void AddKeptLine(std::string_view line, std::size_t readable);
  // Fills the empty buffer with the lines of `text` as platform::LineReader splits them
  // (CR LF, a lone LF and a lone CR each end a line; a line end at the very end starts no
  // further line), each without its trailing spaces; the `readable` bytes from its start
  // may be read, at least its own.
  void KeepLinesWithoutTrailingSpaces(std::string_view text) {
    KeepLinesWithoutTrailingSpaces(text, text.size());
  }
  void KeepLinesWithoutTrailingSpaces(std::string_view text, std::size_t readable);

  // Room for a line of up to `maxSize` bytes, to be written in place and then appended by
  // AddWrittenLine with the size it came to. Valid until the next change of the buffer.
  char* LineRoom(std::size_t maxSize) {
    if (blockCapacity_ - blockUsed_ < maxSize) GrowBlock(maxSize);
    return block_.get() + blockUsed_;
  }
  void AddWrittenLine(std::size_t size) {
    assert(text_ == block_.get() && blockCapacity_ - blockUsed_ >= size);
    AddLine(blockUsed_, blockUsed_ + size);
    blockUsed_ += size;
  }

 private:
  void AddLine(std::size_t begin, std::size_t end) {
    if (size_ == capacity_) GrowBounds(size_ + 1);
    bounds_[2 * size_] = begin;
    bounds_[2 * size_ + 1] = end;
    ++size_;
  }
  // Makes room for at least `lineCount` lines, keeping those held.
  void GrowBounds(std::size_t lineCount);
  // Makes room for at least `leastSize` more bytes in the block, keeping the lines written.
  void GrowBlock(std::size_t leastSize);
  // KeepLinesWithoutTrailingSpaces with the line ends of each piece of the text told by
  // `lineEndsIn`; KeepLinesWithAvx2 is it for an x86 processor with AVX2.
  template <typename FindLineEnds>
  void KeepLinesFoundBy(std::string_view text, FindLineEnds lineEndsIn);
  void KeepLinesWithAvx2(std::string_view text);

  const char* text_ = nullptr;        // the text the lines lie in: a kept text, or the block
  const char* keptReadableEnd_ = nullptr;  // how far a kept text may be read
  std::unique_ptr<Offset[]> bounds_;  // each line's begin and end in text_
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // the lines bounds_ has room for
  std::unique_ptr<char[]> block_;  // kReadAhead bytes more than its capacity
  std::size_t blockCapacity_ = 0;
  std::size_t blockUsed_ = 0;
  bool lastLineGoesOn_ = false;
  char nextByte_ = 0;
  char commentInFront_ = 0;
};

}  // namespace convert
