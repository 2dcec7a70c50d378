// Writing a text file whole or not at all. The file is written beside its target under a
// temporary name and moved over the target only when complete; on any failure the temporary
// file is removed and an existing target stays exactly as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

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

  // Appends `windows1252` (bytes already in the page's code page) and CR LF.
  void WriteLine(std::string_view windows1252);
  // The buffer that the current line's bytes (in the page's code page) may be appended to
  // in place, for a writer that builds its text there; EndLine() ends the line.
  std::string& LineBuffer();
  // Appends CR LF to the buffer and writes the buffer out once it holds a chunk.
  void EndLine();
  // Flushes the file to disk and moves it over the target; raises 61 on a full disk.
  void Commit();

 private:
  // Writes out what the buffer holds; a failure discards the temporary file.
  void FlushBuffer();
  // Closes and removes the temporary file, then raises the error for `errnoValue`.
  [[noreturn]] void Discard(int errnoValue);
  void CloseAndRemoveTemporary() noexcept;
  // Lets the disk take what is written so far while more is being written.
  void SyncWrittenInBackground();
  // Ends the background sync, if one runs; answers the first error it met, or 0.
  int StopBackgroundSync() noexcept;

  class BackgroundSync;

  std::string targetPath_;    // as the caller gave it: the source of every error raised
  std::string resolvedPath_;  // the file the content lands in, links followed
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  std::uint64_t written_ = 0;               // bytes handed to the file so far
  std::unique_ptr<BackgroundSync> syncer_;  // runs only once the file has grown large
  bool committed_ = false;
};

// Writes `lines` (UTF-8, every character representable in Windows-1252: error 5 otherwise)
// as a whole file at `path`, each line ended by CR LF.
void WriteTextFile(const std::string& path, const std::vector<std::string_view>& lines);

}  // namespace platform
