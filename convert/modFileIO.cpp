#include "convert/modFileIO.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "convert/LineBuffer.h"
#include "convert/modVELMORA.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace modFileIO {
namespace {

// Where the text after the last whole line of `text` starts, or 0 when `text` holds none.
// Lines end in CR LF, LF or CR; a CR at the very end may yet be followed by its LF, so it
// ends a whole line only when no text follows (`atEnd`).
std::size_t EndOfWholeLines(std::string_view text, bool atEnd) {
  if (atEnd) return text.size();
  std::size_t last = convert::FindLastLineEnd(text);
  if (last == std::string_view::npos) return 0;
  if (last + 1 == text.size() && text[last] == '\r') {
    last = convert::FindLastLineEnd(text.substr(0, last));
    if (last == std::string_view::npos) return 0;
  }
  return last + 1;
}

bool AllSpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The file of a scene path, checked as every reader of the program checks it.
std::string CheckedScenePath(const std::string& path) {
  return platform::FileSystemObject().GetFile(path).Path();
}

// The bytes of a word that make it no keyword, whatever they are.
std::size_t MoreThanAKeyword(const modVELMORA::HighlighterDefinition& definition) {
  return definition.LongestKeyword() + 1;
}

// Room past the end of the batch's `text` for the highlighter's reading ahead
// (LineBuffer::kReadAhead), made before its lines are kept, as it may move the text: the
// bytes from its start that may be read.
std::size_t ReadableWithReadAhead(std::string& text) {
  text.reserve(text.size() + convert::LineBuffer::kReadAhead);
  return text.capacity();
}

// Keeps all of `text` as the one line of the batch.
void KeepAsOneLine(std::string& text, convert::LineBuffer& lines) {
  const std::size_t readable = ReadableWithReadAhead(text);
  lines.AddKeptLine(text, readable);
}

}  // namespace

std::size_t LeastBatchThatCutsWords(const modVELMORA::HighlighterDefinition& definition) {
  // A character of up to four bytes that the cut goes back to and a space that starts the
  // word take from one side.
  constexpr std::size_t kCharacterAndSpace = 5;
  return 2 * MoreThanAKeyword(definition) + kCharacterAndSpace;
}

SceneReader::SceneReader(const std::string& strSourcePath,
                         const modVELMORA::HighlighterDefinition& definition)
    : path_(strSourcePath), definition_(definition), file_(CheckedScenePath(strSourcePath)) {}

std::size_t SceneReader::LastCutInLine(std::string_view text, std::size_t from) const {
  for (std::size_t pos = text.size(); pos-- > std::max<std::size_t>(from, 1);) {
    const bool inSpaces = text[pos] == ' ' && text[pos - 1] == ' ';
    if (!inSpaces && definition_.MayCutSeeingNextByte(text, pos)) return pos;
  }
  return 0;
}

void SceneReader::HoldSpaces(std::string& text) {
  heldSpaces_ += text.size();
  text.clear();
}

bool SceneReader::SettleHeldSpaces(std::string& text) {
  const char next = text[text.find_first_not_of(' ')];
  const std::uint64_t held = std::exchange(heldSpaces_, 0);
  if (next == '\r' || next == '\n') return false;
  owedSpaces_ = held;
  carried_.swap(text);
  text.clear();
  return true;
}

SceneReader::ReadResult SceneReader::OwedSpaces(std::size_t batchBytes, std::string& text,
                                                convert::LineBuffer& lines) {
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(owedSpaces_ - 1, batchBytes));
  owedSpaces_ -= count;
  text.assign(count, ' ');
  KeepAsOneLine(text, lines);
  lines.SetLastLineGoesOn(true);
  lines.SetNextByte(' ');
  return ReadResult::Lines;
}

std::size_t SceneReader::WordCut(std::string_view text) const {
  const std::size_t spaces = text.find_first_not_of(' ');
  if (spaces == std::string_view::npos) return 0;
  // The word starts with its first byte, whatever that is, or with the last space in front.
  const bool firstJoins = spaces > 0 || definition_.KindOf(text[0]) ==
                                            modVELMORA::HighlighterDefinition::Kind::WordOnly;
  if (definition_.WordRunEnd(text, spaces + (firstJoins && spaces == 0 ? 1 : 0)) != text.size()) {
    return 0;
  }
  if (text.size() < LeastBatchThatCutsWords(definition_)) return 0;
  if (spaces >= 2) return spaces - 1;
  std::size_t cut = text.size() - MoreThanAKeyword(definition_);
  while (platform::IsContinuationByte(text[cut])) --cut;
  return cut;
}

char SceneReader::CommentAfterWord(std::size_t batchBytes) {
  const platform::TextFileReader::Bookmark mark = file_.Mark();
  std::string ahead;
  char opener = '\0';
  while (ReadPiece(batchBytes, ahead)) {
    const std::size_t end = definition_.WordRunEnd(ahead, 0);
    if (end == ahead.size()) {
      ahead.clear();
      continue;
    }
    if (ahead[end] == '/' && (end + 1 < ahead.size() || ReadPiece(1, ahead))) {
      const char second = ahead[end + 1];
      if (second == '/' || second == '*') opener = second;
    }
    break;
  }
  if (startOver_) return '\0';
  file_.GoBackTo(mark);
  atEnd_ = false;
  return opener;
}

SceneReader::ReadResult SceneReader::WordBatch(std::size_t batchBytes, std::size_t cut,
                                               std::string& text, convert::LineBuffer& lines) {
  const bool wordStarts = text[0] != ' ' || text[1] != ' ';
  char commentInFront = '\0';
  if (wordStarts && !inLongWord_) {
    commentInFront = CommentAfterWord(batchBytes);
    if (startOver_) return StartOver(text);
    inLongWord_ = true;
  }
  carried_.assign(text, cut);
  text.resize(cut);
  KeepAsOneLine(text, lines);
  lines.SetLastLineGoesOn(true);
  lines.SetNextByte(carried_[0]);
  lines.SetCommentInFront(commentInFront);
  return ReadResult::Lines;
}

void SceneReader::Rewind() {
  file_.Rewind();
  carried_.clear();
  owedSpaces_ = 0;
  heldSpaces_ = 0;
  atEnd_ = false;
  startOver_ = false;
  inLongWord_ = false;
}

SceneReader::ReadResult SceneReader::StartOver(std::string& text) {
  startOver_ = false;
  text.clear();
  heldSpaces_ = 0;
  inLongWord_ = false;
  return ReadResult::StartOver;
}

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
  lines.Reuse();
  // The last owed space goes with the text after it, as it may begin the word there.
  if (owedSpaces_ > 1) return OwedSpaces(batchBytes, text, lines);
  text.swap(carried_);
  carried_.clear();
  if (owedSpaces_ == 1) {
    text.insert(0, 1, ' ');
    owedSpaces_ = 0;
  }
  std::size_t wholeLines = EndOfWholeLines(text, atEnd_);
  // Where the line at hand may be cut, when it is all of the text: only then is it sought.
  std::size_t cut = wholeLines == 0 ? LastCutInLine(text, 0) : 0;
  bool allSpaces = AllSpaces(text);
  while (!atEnd_ && (text.size() < batchBytes || (wholeLines == 0 && cut == 0))) {
    if (wholeLines == 0 && cut == 0 && text.size() >= batchBytes && file_.CanGoBack()) {
      const std::size_t wordCut = WordCut(text);
      if (wordCut > 0) return WordBatch(batchBytes, wordCut, text, lines);
    }
    const std::size_t searchedFrom = text.size();
    if (!ReadPiece(batchBytes > text.size() ? batchBytes - text.size() : batchBytes, text)) {
      if (startOver_) return StartOver(text);
      wholeLines = text.size();
      break;
    }
    allSpaces = allSpaces && AllSpaces(std::string_view(text).substr(searchedFrom));
    if (allSpaces) {
      if (text.size() >= batchBytes) HoldSpaces(text);
      continue;
    }
    if (heldSpaces_ > 0 && SettleHeldSpaces(text)) return ReadBatch(batchBytes, text, lines);
    // Only the new text can hold a later line end; a CR just before it may now be whole.
    const std::size_t from = searchedFrom == 0 ? 0 : searchedFrom - 1;
    const std::size_t later = EndOfWholeLines(std::string_view(text).substr(from), atEnd_);
    if (later > 0) wholeLines = from + later;
    if (wholeLines == 0) cut = std::max(cut, LastCutInLine(text, from));
  }
  // A line longer than a batch is cut inside it; the rest goes on in the next batch.
  const bool cutInsideLine = wholeLines == 0 && text.size() >= batchBytes;
  const std::size_t batchEnd = cutInsideLine ? cut : wholeLines;
  carried_.assign(text, batchEnd);
  text.resize(batchEnd);
  inLongWord_ = false;
  // Spaces held to the end of the scene end its last line, which they leave empty.
  if (std::exchange(heldSpaces_, 0) > 0 && text.empty()) {
    KeepAsOneLine(text, lines);
    return ReadResult::Lines;
  }
  if (text.empty()) return ReadResult::End;
  if (cutInsideLine) {
    // Its spaces at the cut are followed by more of the line, so they stay.
    KeepAsOneLine(text, lines);
    lines.SetLastLineGoesOn(true);
    lines.SetNextByte(carried_[0]);
    return ReadResult::Lines;
  }

  const std::size_t readable = ReadableWithReadAhead(text);
  lines.KeepLinesWithoutTrailingSpaces(text, readable);
  return ReadResult::Lines;
}

}  // namespace modFileIO
