// Private to the file-writing services (TextOutputFile, PendingFiles): what their
// shared code asks of the system. Each system answers in its own files, platform/posix/*.cpp
// and platform/win32/*.cpp, which the build picks.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

namespace platform::os {

// TextOutputFile.

// An existing target as the system describes it.
struct TargetStatus {
  unsigned mode;
  std::uint32_t owner;
  std::uint32_t group;
  FileIdentity identity;
};

// Whether `path` names a device that its folder does not show as a file of its own.
bool NamesDevice(const std::filesystem::path& path);

// Whether the system lets the program write the existing file `path`, whose write bits
// grant some writer.
bool LetsWrite(const std::filesystem::path& path);

// Whether the program may follow the symbolic link `link` in `folder`: not when the folder
// is shared (sticky and writable by all) and the link is neither the folder owner's nor the
// user's running the program. Raises the error of a failure for `givenPath`.
bool MayFollowLink(const std::filesystem::path& link, const std::filesystem::path& folder,
                   const std::string& givenPath);

// What the existing `target` is; raises the error of a failure for `givenPath`.
TargetStatus StatusOf(const std::filesystem::path& target, const std::string& givenPath);

// Opens a new file `name` that no other program may read or write while it is written (its
// owner's alone, or shared with nobody), as a C library descriptor in `fd`; a link at that
// name is never followed. False with errno set when it cannot be had (EEXIST when the name
// is taken).
bool CreatePrivateFile(int& fd, const std::string& name);

// Hands the system the first of `bytes`, which land at `offset` in the file: as many as it
// takes at once, up to the most that one write should hand it there. Answers how many, or -1
// with errno set.
std::ptrdiff_t WriteSome(int fd, std::string_view bytes, std::uint64_t offset);

// Closes the C library descriptor `fd`: 0, or -1 with errno.
int CloseFile(int fd) noexcept;

// PendingFiles.

// The longest path, in bytes of UTF-8, that the system takes.
#ifdef _WIN32
// Windows takes 32,767 UTF-16 units in the \\?\ form, none more than three bytes of UTF-8.
inline constexpr std::size_t kMaxPathUnits = 32'767;
inline constexpr std::size_t kMaxPathBytes = 3 * kMaxPathUnits;
#else
inline constexpr std::size_t kMaxPathBytes = PATH_MAX;
#endif

// Has the pending files removed (RemovePendingFiles) when the program is interrupted.
void ArmRemovalOnInterrupt();

// Removes the file at the UTF-8 `path`, at most kMaxPathBytes long. Async-signal-safe.
void RemoveFile(const char* path) noexcept;

}  // namespace platform::os
