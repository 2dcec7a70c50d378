// The line buffer that the conversion stages hand on: an array of lines whose text lives in
// a few large blocks that the buffer owns, not in one allocation per line. The reader keeps
// the file's text whole and points into it; the highlighter writes each new line straight
// into a block.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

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

  // The size of the text, each line end counted as one byte.
  std::size_t TextSize() const noexcept;
  // Where each run of lines starts that holds at least `bytes` of TextSize(), save the last,
  // followed by size(): {0, ..., size()}, and {0} for no lines.
  std::vector<std::size_t> RunsOf(std::size_t bytes) const;

  void reserve(std::size_t lineCount);
  void clear() noexcept;
  // Appends a copy of `line`.
  void push_back(std::string_view line);

  // Appends the lines of `other`, taking its blocks over: no text is copied. An empty buffer
  // takes `other` over whole, its line array included.
  void Append(LineBuffer&& other);

  // Takes `text` over whole and answers where it now lives, for AddKeptLine.
  std::string_view KeepText(std::string text);
  // Appends `line`, which lies inside a text handed to KeepText.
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

  std::vector<std::string_view> lines_;
  std::vector<Block> blocks_;
  // Each kept text stays where it is, however the buffer grows or is appended elsewhere:
  // a short one lives inside its string object.
  std::vector<std::unique_ptr<const std::string>> keptTexts_;
};

}  // namespace convert
