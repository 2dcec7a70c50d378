// The line buffer and the two file stages of a conversion: the scene reader, which fills
// strLines, and the page writer, which turns the highlighted lines into an XHTML page.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystemObject.h"

namespace modFileIO {

// An array of lines whose text lives in a few large blocks that the array owns, not in one
// allocation per line: the reader keeps the file's text whole and points into it, and the
// highlighter writes each new line straight into a block.
class LineBuffer {
 public:
  using const_iterator = std::vector<std::string_view>::const_iterator;

  LineBuffer() = default;
  LineBuffer(std::initializer_list<std::string_view> lines);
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
  std::string_view at(std::size_t index) const { return lines_.at(index); }
  std::string_view front() const noexcept { return lines_.front(); }
  std::string_view back() const noexcept { return lines_.back(); }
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

// One element per line of the scene, without line end and trailing spaces; after the
// highlighter, the same lines with span marks (modConstants.h) in them.
extern LineBuffer strLines;

// Replaces strLines by the lines of the scene file at `strSourcePath`. Raises the file's error (53 for a missing file or a folder, ...) and then
// leaves strLines empty, so no page is ever written from a partly read buffer.
void ReadSourceFile(std::string strSourcePath);

// Replaces strLines by the lines of `stream`, trailing U+0020 removed.
void ReadLines(platform::TextStream& stream);

// Writes strLines as the page `strTargetPath`, whole or not at all, linking the stylesheet
// `strStyleHref` (no link line when it is empty).
void WriteHTMLFile(std::string strTargetPath, std::string strStyleHref);

// Where the page writer puts the page, part after part in order: whole lines in Windows-1252,
// each ended by platform::kLineEnd.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void Write(std::string_view pageLines) = 0;
};

// A sink that keeps the whole page.
class PageInMemory final : public PageSink {
 public:
  void Write(std::string_view pageLines) override { page.append(pageLines); }
  std::string page;
};

// Produces the page for `lines` into `sink`. The page text of a large page is built on
// several processors at once, where the process may use more than one.
void WritePage(const LineBuffer& lines, std::string_view styleHref, PageSink& sink);

// Appends to `out` the page text of one highlighted line: "&", "<" and ">" of the scene
// escaped, span marks turned into tags, characters outside Windows-1252 as "&#N;".
void AppendPageLine(std::string& out, std::string_view highlightedLine);

}  // namespace modFileIO
