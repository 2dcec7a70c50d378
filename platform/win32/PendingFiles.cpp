// The removal of pending files on Windows: on Ctrl+C, Ctrl+Break and a closed console window.
#include "platform/PendingFiles.h"

#include <windows.h>

#include "platform/FileWritingSystem.h"

namespace platform {
namespace {

// These end a Windows program through this handler, on a thread of its own; the default
// handler then ends it the usual way.
BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
  RemovePendingFiles();
  return FALSE;
}

}  // namespace

void os::ArmRemovalOnInterrupt() { SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE); }

// Without allocating: the wide name is made on the stack. A file still open is removed as
// soon as it is closed, which the end of the program does.
void os::RemoveFile(const char* path) noexcept {
  wchar_t wide[kMaxPathUnits + 1];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kMaxPathUnits + 1) > 0) DeleteFileW(wide);
}

}  // namespace platform
