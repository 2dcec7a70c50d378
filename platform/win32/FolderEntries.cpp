// Folders listed by FindFirstFileExW on their "\\?\" form: the C library's own listing makes
// the path absolute in a buffer of MAX_PATH characters, and past that lists whatever its
// buffer held.
#include "platform/FolderEntries.h"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/win32/LongPath.h"

namespace platform {
namespace {

std::error_code LastError() {
  return std::error_code(ErrnoForWindowsError(GetLastError()), std::generic_category());
}

// Whether the entry `found` is a link: a symbolic link or a junction, which name another
// file, rather than a reparse point that keeps its file's data elsewhere.
bool IsLink(const WIN32_FIND_DATAW& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         IsReparseTagNameSurrogate(found.dwReserved0);
}

// The attributes of the file that the link `path` names; nothing for a dangling link.
std::optional<DWORD> AttributesOfTarget(const std::wstring& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool told = GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  if (!told) return std::nullopt;
  return information.dwFileAttributes;
}

FolderEntry EntryOf(const std::wstring& folder, const WIN32_FIND_DATAW& found) {
  FolderEntry entry{
      .name = Utf8Of(std::filesystem::path(found.cFileName)),
      .folder = false,
      .regular = false,
      .link = IsLink(found),
      .hidden = (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0};
  const std::optional<DWORD> attributes =
      entry.link ? AttributesOfTarget(folder + found.cFileName) : found.dwFileAttributes;
  if (attributes) {
    entry.folder = (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.regular = !entry.folder;
  }
  return entry;
}

bool IsDotOrDotDot(const wchar_t* name) {
  return std::wstring_view(name) == L"." || std::wstring_view(name) == L"..";
}

}  // namespace

std::vector<FolderEntry> EntriesOf(std::string_view utf8Folder, std::error_code& error) {
  std::wstring folder = ExtendedLengthFormOf(LexicalPathOf(utf8Folder).native());
  if (!folder.ends_with(L'\\')) folder += L'\\';
  error.clear();
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + L'*').c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root without a file has not even "." to show.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) error = LastError();
    return entries;
  }
  do {
    if (!IsDotOrDotDot(found.cFileName)) entries.push_back(EntryOf(folder, found));
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) error = LastError();
  FindClose(search);
  return entries;
}

}  // namespace platform
