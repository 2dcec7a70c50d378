// WriteNewFile's system calls on Windows: a move that refuses a name that exists.
#include <windows.h>

#include <system_error>

#include "platform/Error.h"
#include "platform/FileWritingSystem.h"
#include "platform/Path.h"

namespace platform {

unsigned long os::ProcessNumber() { return GetCurrentProcessId(); }

bool os::MoveUnlessTaken(const std::string& from, const std::string& to) {
  const std::wstring wideFrom = PathOf(from).wstring();
  // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
  if (MoveFileExW(wideFrom.c_str(), PathOf(to).wstring().c_str(), 0)) return true;
  const DWORD failure = GetLastError();
  DeleteFileW(wideFrom.c_str());
  if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return false;
  RaiseSystemError(std::error_code(static_cast<int>(failure), std::system_category()), to);
}

}  // namespace platform
