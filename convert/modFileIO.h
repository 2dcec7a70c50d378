// The scene reader: the scene file read a batch of whole lines at a time, or of a part of a
// long line, each line without its line end and trailing spaces, decoded from whatever
// real-world encoding it is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/LineBuffer.h"
#include "convert/modVELMORA.h"
#include "platform/FileSystemObject.h"

namespace modFileIO {

// The least batch in which SceneReader cuts a word longer than a batch: more of the word than
// any keyword on either side of a cut, a character and a space besides.
std::size_t LeastBatchThatCutsWords(const modVELMORA::HighlighterDefinition& definition);

class SceneReader {
 public:
  // Opens the scene file at `strSourcePath`, to be read for `definition`'s highlighter, which
  // must outlive the reader. Raises the file's error: 53 for a missing file or a folder, 70
  // for one that may not be read, ...
  SceneReader(const std::string& strSourcePath,
              const modVELMORA::HighlighterDefinition& definition);

  enum class ReadResult {
    Lines,      // the batch holds the next lines
    End,        // no line is left
    StartOver,  // the scene is no UTF-8 after all: every batch read so far is void, and the
                // next one holds the first lines again, read as Windows-1252
  };
  // Replaces the batch `lines` (and `text`, which holds their text) by the next whole lines
  // of the scene: at least `batchBytes` of scene text where the scene has that much left.
  // A line that is longer is cut where the definition's MayCutSeeingNextByte allows, but not
  // inside a run of spaces, which may yet end the line: the batch is then the part of it up to the
  // last such place in the text read, which goes on in the next (LineBuffer::LastLineGoesOn),
  // with its spaces kept; the part's last line is told the byte its rest starts with
  // (LineBuffer::NextByte). A run of spaces longer than a batch is counted, not kept, until
  // what follows it tells whether it ends the line; it then goes out a batch at a time. A
  // word longer than a batch and than any keyword goes out a batch at a time too, when the
  // scene can be gone back in: what follows it is read ahead first, as a comment opener there
  // opens the comment in front of it (LineBuffer::CommentInFront); a scene that reports no
  // size keeps such a word whole. The memory for a batch is kept for the next.
  ReadResult ReadBatch(std::size_t batchBytes, std::string& text, convert::LineBuffer& lines);
  // Goes back to the scene's first line, for it to be read again as it was read so far.
  void Rewind();
  // Before the first batch: a scene of at most `mostBytes` is read through once for its
  // encoding (platform::TextFileReader::SettleEncodingAhead).
  void SettleEncodingAhead(std::uint64_t mostBytes) { file_.SettleEncodingAhead(mostBytes); }
  // The size the scene file reports: all that is read of it, unless it is 0.
  std::uint64_t FileSize() const noexcept { return file_.Size(); }
  // The scene file as it was opened, which its page must never replace.
  const std::optional<platform::FileIdentity>& Identity() const noexcept {
    return file_.Identity();
  }

 private:
  // Forgets `text` and what the reading held for the scene's start over (startOver_).
  ReadResult StartOver(std::string& text);
  // Appends the next piece of the scene to `text`; false at its end.
  bool ReadPiece(std::size_t bytes, std::string& text);
  // The place from `from` on where the line that is all of `text` may be cut last, so that
  // the part in front ends in no space that may yet turn out to end the line; 0 if none.
  std::size_t LastCutInLine(std::string_view text, std::size_t from) const;
  // Where `text`, the line from a place it may be cut, ends a batch when it is a word longer
  // than a batch: in front of the last of its leading spaces, which starts the word, or inside
  // it, so that either side holds more of it than any keyword; 0 when it is no such word.
  std::size_t WordCut(std::string_view text) const;
  // What follows the word that all of the scene read so far ends inside, read ahead and gone
  // back from: the second byte of a comment opener right after it ('/' or '*'), or 0, also
  // when the scene turned out to be no UTF-8 (startOver_).
  char CommentAfterWord(std::size_t batchBytes);
  // The batch of `text` up to `cut`, inside a long word (WordCut).
  ReadResult WordBatch(std::size_t batchBytes, std::size_t cut, std::string& text,
                       convert::LineBuffer& lines);
  // Counts `text`, all spaces, to those whose fate the rest of the line tells.
  void HoldSpaces(std::string& text);
  // Settles the spaces held by what `text`, read after them, starts with: those at the end
  // of a line are dropped; those before more of it are owed, with `text` carried after them.
  // True when they are owed.
  bool SettleHeldSpaces(std::string& text);
  // The next batch of the owed spaces, all but the last, which goes with what follows it.
  ReadResult OwedSpaces(std::size_t batchBytes, std::string& text, convert::LineBuffer& lines);

  std::string path_;
  const modVELMORA::HighlighterDefinition& definition_;
  platform::TextFileReader file_;
  std::string carried_;  // text read past the last whole line of the batch before
  // Spaces that go on a line and come before carried_, and spaces read after the last batch
  // that may yet end their line.
  std::uint64_t owedSpaces_ = 0;
  std::uint64_t heldSpaces_ = 0;
  bool atEnd_ = false;
  bool startOver_ = false;
  // carried_ goes on a word whose batches have begun, what follows it known.
  bool inLongWord_ = false;
};

}  // namespace modFileIO
