#include "convert/modFileIO.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "convert/modConstants.h"
#include "platform/Error.h"
#include "platform/Memory.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"
#include "platform/Workers.h"

namespace modFileIO {

LineBuffer strLines;

namespace {

// Each block of a line buffer is twice the one before, from a size that costs a short scene
// nothing up to one that takes a large scene in a few allocations.
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
constexpr std::size_t kBlockDoublings = 8;

// The highlighted text of one batch of lines whose page text is built in one piece: enough
// to be worth handing to another thread, little enough that a few batches ahead cost little.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;
constexpr unsigned kMostPageTextWorkers = 4;

// The line size below which lines count as short when room for a file's lines is set aside:
// room that no line takes is never touched, and costs nothing.
constexpr std::size_t kShortLineSize = 16;

std::size_t NextBlockSize(std::size_t blockCount) {
  return kSmallestBlock << std::min(blockCount, kBlockDoublings);
}

constexpr std::string_view kPrologue[] = {
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN")",
    R"("http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">)",
    "<html>",
    "<head>",
    R"(<meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">)",
};
constexpr std::string_view kLinkStart = R"(<link rel="stylesheet" href=")";
constexpr std::string_view kLinkEnd = R"(" type="text/css">)";
constexpr std::string_view kHeadEnd[] = {"<title>Title</title>", "</head>", "<body>", "<pre>"};
constexpr std::string_view kEpilogue[] = {"</pre>", "</body>", "</html>"};

std::string_view WithoutTrailingSpaces(std::string_view line) {
  std::size_t end = line.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// The page text of a character beyond ASCII: its Windows-1252 byte, or "&#N;" for one the
// code page lacks.
struct CodePointText {
  std::array<char, 12> bytes;  // "&#1114111;" at most
  std::size_t size;
};

CodePointText PageTextOf(char32_t codePoint) {
  CodePointText text{};
  if (auto byte = platform::EncodeWindows1252(codePoint)) {
    text.bytes[0] = static_cast<char>(*byte);
    text.size = 1;
    return text;
  }
  auto [end, error] = std::to_chars(text.bytes.data() + 2, text.bytes.data() + text.bytes.size(),
                                    static_cast<std::uint32_t>(codePoint));
  (void)error;  // the buffer holds any code point
  text.bytes[0] = '&';
  text.bytes[1] = '#';
  *end++ = ';';
  text.size = static_cast<std::size_t>(end - text.bytes.data());
  return text;
}

void AppendCodePoint(std::string& out, char32_t codePoint) {
  CodePointText text = PageTextOf(codePoint);
  out.append(text.bytes.data(), text.size);
}

// What each byte of a highlighted line becomes in the page: itself, an entity, or a tag.
// Every entry is padded to a fixed width so that it is copied in one fixed-size move; size 0
// marks the bytes of a character beyond ASCII, which is decoded and encoded instead.
constexpr std::size_t kPageTextWidth = 32;
struct PageByte {
  std::array<char, kPageTextWidth> text;
  std::size_t size;
};

constexpr std::array<PageByte, 256> kPageBytes = [] {
  std::array<PageByte, 256> table{};
  auto set = [&table](std::size_t b, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) table[b].text[i] = text[i];
    table[b].size = text.size();
  };
  for (std::size_t b = 0; b < 0x80; ++b) {
    table[b].text[0] = static_cast<char>(b);
    table[b].size = 1;
  }
  for (std::size_t b = 0x80; b < 0x100; ++b) set(b, modConstants::TagForMark(static_cast<char>(b)));
  set('&', "&amp;");
  set('<', "&lt;");
  set('>', "&gt;");
  return table;
}();

// The bytes that stand for themselves in the page; kept apart from the page texts so that the
// copy of plain text reads a small table.
constexpr std::array<bool, 256> kPlainPageBytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 0x80; ++b) table[b] = kPageBytes[b].size == 1;
  return table;
}();

// The sizes of kPageBytes in a small table of their own, for the sizing pass.
constexpr std::array<std::uint8_t, 256> kPageSizes = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    table[b] = static_cast<std::uint8_t>(kPageBytes[b].size);
  }
  return table;
}();

// Decodes the character beyond ASCII at `pos` and steps past it. A copy of the position is
// handed to the decoder so that the callers' loop index can stay in a register.
CodePointText NextCodePointText(std::string_view line, std::size_t& pos) {
  std::size_t next = pos;
  CodePointText text = PageTextOf(platform::NextCodePoint(line, next));
  pos = next;
  return text;
}

// The size of the page text of `highlightedLine`.
std::size_t PageLineSize(std::string_view highlightedLine) {
  std::size_t size = 0;
  for (std::size_t pos = 0; pos < highlightedLine.size();) {
    if (std::size_t byteSize = kPageSizes[static_cast<unsigned char>(highlightedLine[pos])]) {
      size += byteSize;
      ++pos;
    } else {
      size += NextCodePointText(highlightedLine, pos).size;
    }
  }
  return size;
}

// The style reference goes into the page as typed, only re-encoded for the page's code page.
void AppendUnescaped(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      out += text[pos++];
    } else {
      AppendCodePoint(out, platform::NextCodePoint(text, pos));
    }
  }
}

void AppendLines(std::string& out, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    out.append(line);
    out.append(platform::kLineEnd);
  }
}

// The page text of the lines [first, last) of `lines`.
void AppendPageLines(std::string& out, const LineBuffer& lines, std::size_t first,
                     std::size_t last) {
  for (std::size_t index = first; index < last; ++index) {
    AppendPageLine(out, lines[index]);
    out.append(platform::kLineEnd);
  }
}

// Helpers for the page text beside the thread that writes it, one processor each. Past a
// few, the writing of the page file is what they would all wait for.
unsigned PageTextWorkers() {
  return std::min(platform::ProcessorsAvailable() - 1, kMostPageTextWorkers);
}

void WriteBody(const LineBuffer& lines, PageSink& sink) {
  // Batches of about kBatchBytes of highlighted text, each built in one piece.
  const std::vector<std::size_t> bounds = lines.RunsOf(kBatchBytes);
  platform::ProduceInOrder(
      bounds.size() - 1, PageTextWorkers(),
      [&](std::size_t batch, std::string& text) {
        AppendPageLines(text, lines, bounds[batch], bounds[batch + 1]);
      },
      [&](std::string_view text) { sink.Write(text); });
}

// The page file as a sink.
class PageFile final : public PageSink {
 public:
  explicit PageFile(platform::TextOutputFile& file) : file_(file) {}
  void Write(std::string_view pageLines) override { file_.Write(pageLines); }

 private:
  platform::TextOutputFile& file_;
};

}  // namespace

LineBuffer::LineBuffer(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) push_back(line);
}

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

void ReadLines(platform::TextStream& stream) {
  LineBuffer lines;
  const std::string_view text = lines.KeepText(stream.ReadAll());
  // Room for as many lines as a scene of short lines has; a rare denser one just grows.
  lines.reserve(text.size() / kShortLineSize + 1);
  platform::LineReader reader(text);
  while (!reader.AtEnd()) lines.AddKeptLine(WithoutTrailingSpaces(reader.NextLine()));
  strLines = std::move(lines);
}

void ReadSourceFile(std::string strSourcePath) {
  strLines.clear();
  try {
    // The file-system object holds no state: one of our own serves as well as the program's.
    platform::File file = platform::FileSystemObject().GetFile(strSourcePath);
    platform::TextStream stream =
        file.OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
    ReadLines(stream);
  } catch (const std::bad_alloc&) {
    // ReadLines fills strLines only once every line is in, so it is still empty here.
    platform::Raise(platform::ErrorNumber::OutOfMemory, std::move(strSourcePath));
  }
}

void AppendPageLine(std::string& out, std::string_view highlightedLine) {
  const std::size_t start = out.size();
  // Room for one padded entry past the end, so that every entry is copied whole.
  out.resize(start + PageLineSize(highlightedLine) + kPageTextWidth);
  char* dest = out.data() + start;
  for (std::size_t pos = 0; pos < highlightedLine.size();) {
    const unsigned char byte = static_cast<unsigned char>(highlightedLine[pos]);
    if (kPlainPageBytes[byte]) {
      *dest++ = static_cast<char>(byte);
      ++pos;
      continue;
    }
    const PageByte& entry = kPageBytes[byte];
    if (entry.size != 0) {
      std::memcpy(dest, entry.text.data(), kPageTextWidth);
      dest += entry.size;
      ++pos;
    } else {
      CodePointText text = NextCodePointText(highlightedLine, pos);
      std::memcpy(dest, text.bytes.data(), text.bytes.size());
      dest += text.size;
    }
  }
  out.resize(static_cast<std::size_t>(dest - out.data()));
}

void WritePage(const LineBuffer& lines, std::string_view styleHref, PageSink& sink) {
  std::string head;
  AppendLines(head, kPrologue);
  if (!styleHref.empty()) {
    head.append(kLinkStart);
    AppendUnescaped(head, styleHref);
    head.append(kLinkEnd);
    head.append(platform::kLineEnd);
  }
  AppendLines(head, kHeadEnd);
  sink.Write(head);
  WriteBody(lines, sink);
  std::string tail;
  AppendLines(tail, kEpilogue);
  sink.Write(tail);
}

void WriteHTMLFile(std::string strTargetPath, std::string strStyleHref) {
  try {
    platform::TextOutputFile page(strTargetPath);
    PageFile sink(page);
    WritePage(strLines, strStyleHref, sink);
    page.Commit();
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, std::move(strTargetPath));
  }
}

}  // namespace modFileIO
