#include "platform/NewFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/TextOutputFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {
namespace {

// A name beside `path` that no other process uses: the complete file waits there.
std::string PrivateNameBeside(const std::string& path) {
  const std::filesystem::path target = PathOf(path);
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const long process = static_cast<long>(getpid());
#endif
  std::string name = Utf8Of(target.filename());
  name.append(".new-").append(std::to_string(process));
  return Utf8Of(target.parent_path() / PathOf(name.insert(0, 1, '.')));
}

// Gives the complete file `from` the name `to` unless that name is taken. Returns false
// when it is; `from` is gone either way.
bool MoveUnlessTaken(const std::string& from, const std::string& to) {
#ifdef _WIN32
  const std::wstring wideFrom = PathOf(from).wstring();
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
  if (MoveFileExW(wideFrom.c_str(), PathOf(to).wstring().c_str(), 0)) return true;
  const DWORD failure = GetLastError();
  DeleteFileW(wideFrom.c_str());
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return false;
  RaiseSystemError(std::error_code(static_cast<int>(failure), std::system_category()), to);
#else
  // A hard link, unlike a rename, refuses a name that exists.
  int linked = link(from.c_str(), to.c_str());
  int linkError = errno;
  if (linked != 0 && (linkError == EPERM || linkError == EOPNOTSUPP)) {
    // A file system without hard links: the name was free a moment ago, so a rename.
    linked = std::rename(from.c_str(), to.c_str());
    linkError = errno;
  }
  unlink(from.c_str());
  if (linked == 0) return true;
  if (linkError == EEXIST) return false;
  RaiseSystemError(linkError, to);
#endif
}

}  // namespace

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  std::error_code error;
  if (std::filesystem::symlink_status(PathOf(path), error).type() !=
      std::filesystem::file_type::not_found) {
    return false;
  }
  const std::string privateName = PrivateNameBeside(path);
  TextOutputFile file(privateName);
  file.Write(bytes);
  file.Commit();
  return MoveUnlessTaken(privateName, path);
}

}  // namespace platform
