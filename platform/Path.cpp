#include "platform/Path.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdint>
#endif

#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace platform {

std::filesystem::path PathOf(std::string_view utf8) {
#ifdef _WIN32
  if (!IsValidUtf8(utf8)) Raise(ErrorNumber::BadFileNameOrNumber, std::string(utf8));
#endif
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifdef _WIN32
namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// A stream over the C library's file descriptor `fd`, which it then owns; nullptr when none
// can be had, and the descriptor is closed.
std::FILE* StreamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, mode);
  if (!file) _close(fd);
  return file;
}

}  // namespace
#endif

std::FILE* OpenForReading(std::string_view utf8Path) {
#ifdef _WIN32
  const std::filesystem::path path = PathOf(utf8Path);
  // Shared for deleting too, so that a rename of the file at this moment does not fail the
  // open (nor the open the rename).
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    std::error_code error;
    errno = std::filesystem::is_directory(path, error) ? EISDIR : ErrnoForWindowsError(failure);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return StreamOf(fd, "rb");
#else
  return std::fopen(std::string(utf8Path).c_str(), "rb");
#endif
}

std::FILE* CreateNewFile(std::string_view utf8Path) {
#ifdef _WIN32
  // The C library here knows no "x" mode; the exclusive create is asked of the system.
  return StreamOf(_wopen(PathOf(utf8Path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                         _S_IREAD | _S_IWRITE),
                  "wb");
#else
  return std::fopen(std::string(utf8Path).c_str(), "wbx");
#endif
}

#ifdef _WIN32
std::optional<FileIdentity> IdentityOfOpenFile(int fd) {
  return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

bool IsDevice(const std::filesystem::path& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(handle) != FILE_TYPE_DISK;
  CloseHandle(handle);
  return device;
}

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path) {
  // No access asked: the file's information only, whoever holds it open.
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}
#endif

// What the text of a path says, by the standard library's lexical rules alone.

std::string JoinPath(std::string_view folder, std::string_view name) {
  return Utf8Of(PathOf(folder) / PathOf(name));
}

std::string NormalPath(std::string_view path) { return Utf8Of(PathOf(path).lexically_normal()); }

std::string FolderOfPath(std::string_view path) { return Utf8Of(PathOf(path).parent_path()); }

std::string LastNameOf(std::string_view path) {
  std::filesystem::path whole = PathOf(path);
  if (!whole.has_filename()) whole = whole.parent_path();
  return Utf8Of(whole.filename());
}

std::string ExtensionOf(std::string_view path) { return Utf8Of(PathOf(path).extension()); }

bool StaysBelowItsStart(std::string_view path) {
  const std::filesystem::path given = PathOf(path);
  const std::filesystem::path normal = given.lexically_normal();
  return given.is_relative() && (normal.empty() || *normal.begin() != "..");
}

}  // namespace platform
