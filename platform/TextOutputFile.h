// Writing a text file whole or not at all, private to its owner until it is complete. The
// file is written beside its target and given the target's name only when complete; on any
// failure, and when the program is interrupted, nothing of it is left and an existing target
// stays exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIdentity.h"

namespace platform {

// How every line of a file the program writes ends.
inline constexpr std::string_view kLineEnd = "\r\n";

// A file that an output file must never replace (the file its text was made from), and the
// description of error 75 that says so.
struct ProtectedFile {
  FileIdentity identity;
  std::string refusal;
};

// The test setting that makes every output file take the named temporary file, the way
// kept for systems that cannot write an unnamed one: set to any text but "".
inline constexpr const char* kNamedTemporaryFilesSetting = "VELMORA_NAMED_TEMPORARY_FILES";

// When the disk writes of a file that replaces another are started while it is still being
// written (on Linux, on a thread of their own), rather than all inside the rename at the end.
struct WritebackSettings {
  // Bytes written since the last start after which the next is made: the first start comes
  // once the file has grown this large.
  std::uint64_t step = std::uint64_t{8} << 20;
};

class TextOutputFile {
 public:
  // Opens a temporary file beside `targetPath` (a link is followed: the file it points to
  // is the one replaced), readable and writable by its owner only. On Linux it is an unnamed
  // file, which nothing can open and which vanishes with the program; where that is not to
  // be had, a hidden named file, removed when the program is interrupted (PendingFiles.h).
  // Raises 52 for an empty path (or one holding a NUL), 76 for a missing folder, 75 for a
  // folder (or a device) as target and for a target that is `protectedFile`, 70 for a target
  // that exists but may not be written: no write bit at all counts as read-only even for root.
  // `writeback` says when the disk writes of a replacing file start early.
  // A target link in a folder that others may write (sticky and world-writable, as /tmp) is
  // followed only when its owner is the folder's or the user running the program, else 70;
  // the same for every link it leads through.
  explicit TextOutputFile(std::string targetPath,
                          std::optional<ProtectedFile> protectedFile = std::nullopt,
                          WritebackSettings writeback = {});
  // Marks a file made for a name that must be free (NewFile.h): whatever has that name, a
  // link included, is never followed or replaced.
  struct NewName {};
  // Opens the temporary file as above, for the new file `targetPath`; Commit names it only
  // while the name is free. Raises 52, 76 and 75 as above.
  TextOutputFile(std::string targetPath, NewName);
  TextOutputFile(const TextOutputFile&) = delete;
  TextOutputFile& operator=(const TextOutputFile&) = delete;
  // Removes the temporary file unless Commit() succeeded.
  ~TextOutputFile();

  // Appends `windows1252` (bytes already in the file's code page) and kLineEnd.
  void WriteLine(std::string_view windows1252);
  // Appends `windows1252` as it is, line ends included; large texts go out without a copy.
  void Write(std::string_view windows1252);
  // Writes out what is left, gives the file its final mode (and owner) and its name: a
  // replaced file's mode, owner and group where the system allows, else what the umask
  // leaves of rw-rw-rw-. Raises 61 on a full disk.
  // The page is handed to the system, not waited for on the disk: what the program writes
  // can always be written again, and waiting would be most of a large conversion.
  void Commit();
  // Commit for a NewName file: false, with nothing named and the file gone, when the name is
  // taken by then.
  bool CommitIfNameFree();

 private:
  // The target the file replaces, for the mode bits, owner and group it keeps.
  struct Replaced {
    unsigned mode;
    std::uint32_t owner;
    std::uint32_t group;
  };

  // The members that call the system are each system's own, in platform/posix and
  // platform/win32; the rest, in TextOutputFile.cpp, are the same everywhere.
  void OpenTemporary();
  // Opens the file unnamed in `folder` where the system has such files: false where not.
  bool OpenUnnamedTemporary(const std::filesystem::path& folder);
  // Makes the file of a hidden name beside the target, or gives the open file that name.
  using NameTaker = bool (*)(int& fd, const std::string& name);
  // Gives the file a hidden name beside the target, entered in PendingFiles.h before the file
  // has it: `take` makes the file of that name (false with errno set), and a name that is
  // already taken is tried again with another. Answers 0, or the errno value of a failure.
  int TakeTemporaryName(NameTaker take);
  // Gives the complete file the target's name; a failure discards it. False when a NewName
  // file finds its name taken; the file is gone then.
  bool NameTemporary();
  // The system's part of that: a name of its own first where the file has none, then moved;
  // for a NewName file, a name given only while it is free.
  bool MoveToTarget();
  void GiveFinalMode();
  // Writes out what the buffer holds; a failure discards the temporary file.
  void FlushBuffer();
  // Writes `bytes` to the file; a failure discards the temporary file.
  void WriteOut(std::string_view bytes);
  // Has the file system set aside the blocks of the next `bytes` of a large file before they
  // are written, where that makes writing them cheaper (ext4, on Linux).
  void ReserveRoomFor(std::size_t bytes) noexcept;
  // Gives back the blocks set aside past the file's end.
  void ReleaseRoomAhead() noexcept;
  // Has the disk writes of a large replacing file started while the rest is still being made
  // (on Linux).
  void StartWritebackOfWritten();
  // Ends those early writes; whatever is left is written out with the rename, as ever.
  void StopWriteback() noexcept;
  // Closes and removes the temporary file, then raises the error for `errnoValue`.
  [[noreturn]] void Discard(int errnoValue);
  void CloseAndRemoveTemporary() noexcept;
  // Drops the temporary name from the files removed on interruption.
  void ForgetTemporaryName() noexcept;

  std::string targetPath_;               // as the caller gave it: the source of every error raised
  WritebackSettings writebackSettings_;  // read on Linux only, the one system that has them
  std::string resolvedPath_;             // the file the content lands in, links followed
  std::optional<Replaced> replaced_;     // none for a new file
  bool newName_ = false;                 // made for a name that must be free
  int fd_ = -1;
  std::string tempPath_;    // empty while the file has no name
  int pendingTicket_ = -1;  // tempPath_'s entry in PendingFiles.h
  std::string buffer_;
  std::uint64_t written_ = 0;  // bytes handed to the system so far
  bool committed_ = false;
#ifdef __linux__
  class EarlyWriteback;  // platform/posix/TextOutputFile_linux.cpp
  struct EndWriteback {
    void operator()(EarlyWriteback* writeback) const noexcept;
  };
  std::uint64_t writebackAsked_ = 0;  // of those, the ones whose disk writes were started
  std::unique_ptr<EarlyWriteback, EndWriteback> writeback_;  // once the file has grown large
  enum class Reserving : unsigned char { kUndecided, kAhead, kNever };
  Reserving reserving_ = Reserving::kUndecided;
  std::uint64_t reservedEnd_ = 0;  // blocks are set aside up to here
#endif
};

// Writes `lines` (UTF-8, every character representable in Windows-1252: error 5 otherwise)
// as a whole file at `path`, each line ended by CR LF.
void WriteTextFile(const std::string& path, const std::vector<std::string_view>& lines);

}  // namespace platform
