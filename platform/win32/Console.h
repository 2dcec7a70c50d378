// Whether a standard stream goes to a console, which takes text as characters and has a
// mode of its own, rather than to a file, a pipe or a device such as NUL.
#pragma once

#include <windows.h>

namespace platform {

// The console that the standard stream `standardHandle` (STD_ERROR_HANDLE, say) goes to, or
// nullptr when it goes to none.
HANDLE ConsoleOf(DWORD standardHandle);

}  // namespace platform
