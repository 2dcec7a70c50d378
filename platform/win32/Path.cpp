// Files opened by their UTF-16 names, through the system's own handles where the C library
// would not share them or would not tell which file they are.
#include "platform/Path.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Error.h"
#include "platform/win32/LongPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// From this length on an absolute path goes to the system in the \\?\ form: the ordinary
// form takes fewer than MAX_PATH units, and a new folder's fewer than MAX_PATH - 12.
constexpr std::size_t kLongPathUnits = MAX_PATH - 12;

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongSharePrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kSharePrefix = L"\\\\";

// `path` made absolute as the system does (against a drive's own current folder for C:a,
// its trailing dots and spaces dropped, its "." and ".." taken); empty when it cannot be.
std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

// Whether the system takes `path` as it is: it already has the \\?\ or \\.\ form.
bool IsInSystemForm(std::wstring_view path) {
  return path.size() >= kLongPrefix.size() && path.starts_with(L"\\\\") &&
         (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
}

bool IsSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

// Whether `path` is relative to a drive's current folder: C: or C:a.pov.
bool IsDriveRelative(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' && (path.size() == 2 || !IsSeparator(path[2]));
}

// The \\?\ form of the full path `full`: \\?\C:\... or \\?\UNC\server\share\...
std::wstring LongFormOf(std::wstring_view full) {
  if (full.starts_with(kSharePrefix)) {
    return std::wstring(kLongSharePrefix).append(full.substr(kSharePrefix.size()));
  }
  return std::wstring(kLongPrefix).append(full);
}

// `path` as PathOf gave it: without the \\?\ prefix where PathOf adds it.
std::wstring ShownFormOf(const std::wstring& path) {
  if (path.starts_with(kLongSharePrefix)) {
    std::wstring share = std::wstring(kSharePrefix).append(path, kLongSharePrefix.size());
    if (share.size() >= kLongPathUnits) return share;
  } else if (path.starts_with(kLongPrefix)) {
    std::wstring rest = path.substr(kLongPrefix.size());
    if (rest.size() >= kLongPathUnits && rest[1] == L':') return rest;
  }
  return path;
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// Which file the C library's descriptor `fd` has open: its volume's serial number and its
// index there, which stay the same for every name of the file.
std::optional<FileIdentity> IdentityOfOpenFile(int fd) {
  return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

// A stream over the C library's file descriptor `fd`, which it then owns; nullptr when none
// can be had, and the descriptor is closed.
std::FILE* StreamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, mode);
  if (!file) _close(fd);
  return file;
}

// The file or folder at `path` opened for its information only (no access asked), whoever
// holds it open; INVALID_HANDLE_VALUE when it cannot be.
HANDLE OpenForInformation(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::wstring ExtendedLengthFormOf(const std::wstring& path) {
  if (IsInSystemForm(path)) return path;
  return LongFormOf(FullPathOf(path.empty() ? L"." : path));
}

fs::path PathOf(std::string_view utf8) {
  fs::path path = LexicalPathOf(utf8);
  const std::wstring& given = path.native();
  if (given.empty() || IsInSystemForm(given)) return path;
  const bool driveRelative = IsDriveRelative(given);
  if (!driveRelative && path.is_absolute() && given.size() < kLongPathUnits) return path;
  const std::wstring full = FullPathOf(given);
  if (full.size() >= kLongPathUnits) return LongFormOf(full);
  return driveRelative && !full.empty() ? fs::path(full) : path;
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = fs::path(ShownFormOf(path.native())).u8string();
  return std::string(text.begin(), text.end());
}

// The system's own answer: the last name of the full path it makes, where that is the given
// name without some trailing dots and spaces.
std::string ResolvedNameOf(std::string_view path) {
  const std::string given = LastNameOf(path);
  const std::string resolved = LastNameOf(Utf8Of(FullPathOf(LexicalPathOf(path).native())));
  const bool trimmed =
      !resolved.empty() && resolved.size() < given.size() && given.starts_with(resolved) &&
      given.find_first_not_of(". ", resolved.size()) == std::string::npos && path.ends_with(given);
  if (!trimmed) return std::string(path);
  return std::string(path.substr(0, path.size() - (given.size() - resolved.size())));
}

std::FILE* OpenForReading(std::string_view utf8Path) {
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
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::optional<OpenFileStatus> StatusOfOpenFile(std::FILE* file) {
  struct _stat64 status;
  if (_fstat64(_fileno(file), &status) != 0) return std::nullopt;
  return OpenFileStatus{(status.st_mode & _S_IFREG) != 0, (status.st_mode & _S_IFDIR) != 0,
                        static_cast<std::uint64_t>(status.st_size),
                        IdentityOfOpenFile(_fileno(file))};
}

bool IsDevice(const std::filesystem::path& path) {
  HANDLE handle = OpenForInformation(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool device = GetFileType(handle) != FILE_TYPE_DISK;
  CloseHandle(handle);
  return device;
}

std::filesystem::file_status FileStatusOf(const std::filesystem::path& path,
                                          std::error_code& error) {
  if (!IsDevice(path)) return std::filesystem::status(path, error);
  error.clear();
  return std::filesystem::file_status(std::filesystem::file_type::character);
}

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path) {
  HANDLE handle = OpenForInformation(path);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::string ComparablePath(std::string_view utf8Path) {
  const std::wstring path = PathOf(utf8Path).native();
  if (path.empty()) return {};
  const int size = static_cast<int>(path.size());
  std::wstring upper(path.size(), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(), size, upper.data(), size,
                nullptr, nullptr, 0);
  return Utf8Of(std::filesystem::path(upper));
}

// The system checks the right to add a file to the folder as the folder is opened for it.
bool FolderTakesNewFiles(std::string_view utf8Path) {
  HANDLE handle = CreateFileW(PathOf(utf8Path).c_str(), FILE_ADD_FILE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

}  // namespace platform
