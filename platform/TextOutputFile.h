// Writing a text file whole or not at all. The file is written beside its target under a
// temporary name and moved over the target only when complete; on any failure the temporary
// file is removed and an existing target stays exactly as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How every line of a file the program writes ends.
inline constexpr std::string_view kLineEnd = "\r\n";

class TextOutputFile {
 public:
  // Opens a temporary file beside `targetPath` (a link is followed: the file it points to
  // is the one replaced). Raises 52 for an empty path (or one holding a NUL), 76 for a
  // missing folder, 75 for a folder (or a device) as target, 70 for a target that exists
  // but may not be written: no write bit at all counts as read-only even for root.
  explicit TextOutputFile(std::string targetPath);
  TextOutputFile(const TextOutputFile&) = delete;
  TextOutputFile& operator=(const TextOutputFile&) = delete;
  // Removes the temporary file unless Commit() succeeded.
  ~TextOutputFile();

  // Appends `windows1252` (bytes already in the file's code page) and kLineEnd.
  void WriteLine(std::string_view windows1252);
  // Appends `windows1252` as it is, line ends included; large texts go out without a copy.
  void Write(std::string_view windows1252);
  // Writes out what is left and moves the file over the target; raises 61 on a full disk.
  // The page is handed to the system, not waited for on the disk: what the program writes
  // can always be written again, and waiting would be most of a large conversion.
  void Commit();

 private:
  // Writes out what the buffer holds; a failure discards the temporary file.
  void FlushBuffer();
  // Writes `bytes` to the file; a failure discards the temporary file.
  void WriteOut(std::string_view bytes);
  // Closes and removes the temporary file, then raises the error for `errnoValue`.
  [[noreturn]] void Discard(int errnoValue);
  void CloseAndRemoveTemporary() noexcept;
  std::string targetPath_;    // as the caller gave it: the source of every error raised
  std::string resolvedPath_;  // the file the content lands in, links followed
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  bool committed_ = false;
};

// Writes `lines` (UTF-8, every character representable in Windows-1252: error 5 otherwise)
// as a whole file at `path`, each line ended by CR LF.
void WriteTextFile(const std::string& path, const std::vector<std::string_view>& lines);

}  // namespace platform
