// The scene reader: the scene file read a batch of whole lines at a time, each line without
// its line end and trailing spaces, decoded from whatever real-world encoding it is in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "convert/LineBuffer.h"
#include "platform/FileSystemObject.h"

namespace modFileIO {

class SceneReader {
 public:
  // Opens the scene file at `strSourcePath`. Raises the file's error: 53 for a missing file
  // or a folder, 70 for one that may not be read, ...
  explicit SceneReader(const std::string& strSourcePath);

  enum class ReadResult {
    Lines,      // the batch holds the next lines
    End,        // no line is left
    StartOver,  // the scene is no UTF-8 after all: every batch read so far is void, and the
                // next one holds the first lines again, read as Windows-1252
  };
  // Replaces the batch `lines` (and `text`, which holds their text) by the next whole lines
  // of the scene: at least `batchBytes` of scene text where the scene has that much left,
  // however long its last line. Both keep their memory for the next batch.
  ReadResult ReadBatch(std::size_t batchBytes, std::string& text, convert::LineBuffer& lines);
  // The size the scene file reports: all that is read of it, unless it is 0.
  std::uint64_t FileSize() const noexcept { return file_.Size(); }
  // The scene file as it was opened, which its page must never replace.
  const std::optional<platform::FileIdentity>& Identity() const noexcept {
    return file_.Identity();
  }

 private:
  // Appends the next piece of the scene to `text`; false at its end.
  bool ReadPiece(std::size_t bytes, std::string& text);

  std::string path_;
  platform::TextFileReader file_;
  std::string carried_;  // text read past the last whole line of the batch before
  bool atEnd_ = false;
  bool startOver_ = false;
};

}  // namespace modFileIO
