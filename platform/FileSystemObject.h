// The file-system access object: tells whether a file exists and reads text files line by
// line. It holds no state; the shell keeps one for the program (modMain::objFSO), and the list
// loaders and the scene reader use it the same way: GetFile, OpenAsTextStream(1, -2), then ReadLine
// while not AtEndOfStream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"
#include "platform/TextCodec.h"

namespace platform {

// I/O mode and format arguments of File::OpenAsTextStream.
inline constexpr int kForReading = 1;
inline constexpr int kTristateUseDefault = -2;

// A text file opened for reading, decoded as TextCodec.h describes. Owns the file's text;
// the file itself is closed once its contents are read in.
class TextStream {
 public:
  // Takes the raw bytes of a whole file and decodes them (UTF-8 bytes are kept, not copied).
  explicit TextStream(std::string bytes);
  TextStream(TextStream&&) noexcept;
  TextStream& operator=(TextStream&&) noexcept;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  ~TextStream();

  // True when no character is left to read; at once for an empty file.
  bool AtEndOfStream() const noexcept;
  // The next line without its line end (UTF-8), the stream moved past that line end.
  std::string ReadLine();

 private:
  // The text after the signature, which text_ may still begin with.
  std::string_view Text() const noexcept { return std::string_view(text_).substr(start_); }

  std::string text_;  // UTF-8
  std::size_t start_ = 0;
  // One reader for the whole stream, so that its search for line ends is never repeated.
  LineReader reader_{{}};
};

// A text file read a piece at a time, decoded as TextStream decodes a whole file: UTF-16 by
// its signature, else UTF-8 when all of it is, else Windows-1252. Since only the end of the
// file can prove it UTF-8, it is read as UTF-8 until a byte says otherwise, and then read
// again from its start as Windows-1252. Only the bytes the file held when it was opened are
// read: what is appended meanwhile is not. A file that reports a size of 0 (as the process
// table's files do, whatever they hold) is read to its end.
class TextFileReader {
 public:
  // Opens the file of `path` for reading; raises its system error when it cannot be, 53 when
  // it is no regular file (any more).
  explicit TextFileReader(const std::string& path);
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  ~TextFileReader();

  enum class Piece {
    Text,       // text was appended
    End,        // the file is read to its end: nothing was appended
    StartOver,  // the file is no UTF-8 after all: every piece read so far is void, and the
                // next one is its first again, read as Windows-1252
  };
  // Appends to `out` the text of about the next `bytes` bytes of the file (at least one
  // character, where the file has one left). Raises 57 when the file cannot be read.
  Piece ReadPiece(std::size_t bytes, std::string& out);
  // Goes back to the start of the file, to read it again as it was read so far.
  void Rewind();
  // True when the reading can go back to where it stood: not for a file that reports no
  // size, which is read once through.
  bool CanGoBack() const noexcept { return size_ != 0; }
  // Where the reading stands after a piece, to go back to with GoBackTo after reading on.
  struct Bookmark {
    std::uint64_t read = 0;
    bool atEnd = false;
    std::string undecoded;  // the start of a character that the last piece cut short
  };
  Bookmark Mark() const { return {read_, atEnd_, raw_.substr(0, rawSize_)}; }
  // The next piece is the one that followed `mark`. Raises 57 when the file cannot go there.
  void GoBackTo(const Bookmark& mark);
  // Before the first piece, reads a file of at most `mostBytes` through once, so that one
  // that is no UTF-8 is read as Windows-1252 from its first piece on, rather than started
  // over at its first byte that is not. A file that reports no size is not read ahead.
  void SettleEncodingAhead(std::uint64_t mostBytes);
  // The size the file reported when it was opened: all that is read of it, unless it is 0.
  std::uint64_t Size() const noexcept { return size_; }
  // The file as it was opened, whatever path named it.
  const std::optional<FileIdentity>& Identity() const noexcept { return identity_; }

 private:
  // Reads up to `count` more bytes of the file behind what raw_ holds.
  void ReadRaw(std::size_t count);

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;  // at opening
  std::optional<FileIdentity> identity_;
  std::uint64_t read_ = 0;
  bool atEnd_ = false;
  TextEncoding encoding_ = TextEncoding::Utf8;
  bool atStart_ = true;
  // Bytes read and not decoded yet, a character cut short and then a piece: the first
  // rawSize_ of raw_, which only grows, so that no piece is written over with zeros first.
  std::string raw_;
  std::size_t rawSize_ = 0;
};

// A file that existed when GetFile was asked for it.
class File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const noexcept { return path_; }
  // Opens the file for reading. Only kForReading and kTristateUseDefault are accepted
  // (error 5 otherwise); a file that cannot be opened or read raises its system error.
  TextStream OpenAsTextStream(int ioMode, int format) const;

 private:
  std::string path_;
};

// The bytes of the file at `path`, as they are; raises the file's error as GetFile does.
std::string ReadWholeFile(const std::string& path);

class FileSystemObject {
 public:
  // True only for an existing regular file (or a link to one); never raises.
  bool FileExists(std::string_view path) const noexcept;
  // The file object for `path`; error 53 when the path names no file ("Path is a folder" for
  // a folder, "Not a regular file" for a device, a FIFO or a socket), 52 for a path holding
  // a NUL, 70 when a folder on the way may not be searched.
  File GetFile(std::string_view path) const;
};

}  // namespace platform
