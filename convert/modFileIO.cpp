#include "convert/modFileIO.h"

#include <new>
#include <string_view>
#include <utility>

#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace modFileIO {
namespace {

// The line size below which lines count as short when room for a batch's lines is set
// aside: room that no line takes is never touched, and costs nothing.
constexpr std::size_t kShortLineSize = 16;

std::string_view WithoutTrailingSpaces(std::string_view line) {
  std::size_t end = line.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// Where the text after the last whole line of `text` starts, or 0 when `text` holds none.
// Lines end in CR LF, LF or CR; a CR at the very end may yet be followed by its LF, so it
// ends a whole line only when no text follows (`atEnd`).
std::size_t EndOfWholeLines(std::string_view text, bool atEnd) {
  if (atEnd) return text.size();
  std::size_t last = text.find_last_of("\r\n");
  if (last == std::string_view::npos) return 0;
  if (last + 1 == text.size() && text[last] == '\r') {
    if (last == 0) return 0;
    last = text.find_last_of("\r\n", last - 1);
    if (last == std::string_view::npos) return 0;
  }
  return last + 1;
}

// The file of a scene path, checked as every reader of the program checks it.
std::string CheckedScenePath(const std::string& path) {
  return platform::FileSystemObject().GetFile(path).Path();
}

}  // namespace

SceneReader::SceneReader(const std::string& strSourcePath)
    : path_(strSourcePath), file_(CheckedScenePath(strSourcePath)) {}

bool SceneReader::ReadPiece(std::size_t bytes, std::string& text) {
  try {
    switch (file_.ReadPiece(bytes, text)) {
      case platform::TextFileReader::Piece::Text: return true;
      case platform::TextFileReader::Piece::End: atEnd_ = true; return false;
      case platform::TextFileReader::Piece::StartOver: startOver_ = true; return false;
    }
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, path_);
  }
  return false;
}

SceneReader::ReadResult SceneReader::ReadBatch(std::size_t batchBytes, std::string& text,
                                               convert::LineBuffer& lines) {
  text.swap(carried_);
  carried_.clear();
  lines.Reuse();
  std::size_t wholeLines = EndOfWholeLines(text, atEnd_);
  while (!atEnd_ && (text.size() < batchBytes || wholeLines == 0)) {
    const std::size_t searchedFrom = text.size();
    if (!ReadPiece(batchBytes > text.size() ? batchBytes - text.size() : batchBytes, text)) {
      if (startOver_) {
        startOver_ = false;
        text.clear();
        return ReadResult::StartOver;
      }
      wholeLines = text.size();
      break;
    }
    // Only the new text can hold a later line end; a CR just before it may now be whole.
    const std::size_t from = searchedFrom == 0 ? 0 : searchedFrom - 1;
    const std::size_t later = EndOfWholeLines(std::string_view(text).substr(from), atEnd_);
    if (later > 0) wholeLines = from + later;
  }
  carried_.assign(text, wholeLines);
  text.resize(wholeLines);
  if (text.empty()) return ReadResult::End;

  lines.reserve(text.size() / kShortLineSize + 1);
  platform::LineReader reader(text);
  while (!reader.AtEnd()) lines.AddKeptLine(WithoutTrailingSpaces(reader.NextLine()));
  return ReadResult::Lines;
}

}  // namespace modFileIO
