// TextOutputFile's system calls on Windows: a named file that no other program may open
// while it is written, moved over the target in one step with the attributes it had.
#include "platform/TextOutputFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/Error.h"
#include "platform/FileWritingSystem.h"
#include "platform/Path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The attributes that a file replacing the target takes over from it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Moves `from` over `to` in one step, through to the disk, with the attributes `to` had; or,
// unless `replace`, only while `to` is free. Answers 0 or the system's error.
DWORD MoveOver(const fs::path& from, const fs::path& to, bool replace) {
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(from.c_str(), (attributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL);
  }
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(from.c_str(), to.c_str(), flags) ? 0 : GetLastError();
}

bool NameTaken(DWORD failure) {
  return failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS;
}

}  // namespace

bool os::NamesDevice(const fs::path& path) { return IsDevice(path); }

// The write bits are all that the read-only attribute says.
bool os::LetsWrite(const fs::path&) { return true; }

// Folders here are not shared the way a sticky one is: who made a link does not matter.
bool os::MayFollowLink(const fs::path&, const fs::path&, const std::string&) { return true; }

os::TargetStatus os::StatusOf(const fs::path& target, const std::string& givenPath) {
  std::optional<FileIdentity> identity = IdentityOfFile(target);
  if (!identity) RaiseSystemError(ErrnoForWindowsError(GetLastError()), givenPath);
  return {static_cast<unsigned>(fs::status(target).permissions() & fs::perms::mask), 0, 0,
          *identity};
}

// Others may not read or write the file, though an interruption may remove it (PendingFiles.h).
// A new file is created through a dangling link unless the link itself is what is opened:
// then the name is taken, and the creation fails.
bool os::CreatePrivateFile(int& fd, const std::string& name) {
  HANDLE handle =
      CreateFileW(PathOf(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoForWindowsError(GetLastError());
    fd = -1;
    return false;
  }
  fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd >= 0;
}

std::ptrdiff_t os::WriteSome(int fd, std::string_view bytes, std::uint64_t) {
  return _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
}

int os::CloseFile(int fd) noexcept { return _close(fd); }

// Windows has no unnamed files: every temporary file is a named one.
bool TextOutputFile::OpenUnnamedTemporary(const fs::path&) { return false; }

// The file keeps no mode or owner here: MoveOver gives it the target's attributes.
void TextOutputFile::GiveFinalMode() {}

bool TextOutputFile::MoveToTarget() {
  if (os::CloseFile(std::exchange(fd_, -1)) != 0) Discard(errno);
  const DWORD failure = MoveOver(PathOf(tempPath_), PathOf(resolvedPath_), !newName_);
  if (failure == 0) return true;
  if (newName_ && NameTaken(failure)) return false;
  CloseAndRemoveTemporary();
  RaiseSystemError(ErrnoForWindowsError(failure), targetPath_);
}

// Only Linux has the disk writes of a replacing file started early.
void TextOutputFile::StartWritebackOfWritten() {}

void TextOutputFile::StopWriteback() noexcept {}

void TextOutputFile::ReserveRoomFor(std::size_t) noexcept {}

void TextOutputFile::ReleaseRoomAhead() noexcept {}

}  // namespace platform
