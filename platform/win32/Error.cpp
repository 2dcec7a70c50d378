// The catalogue's side of Windows' own error numbers.
#include "platform/Error.h"

#include <windows.h>

#include <cerrno>
#include <system_error>

namespace platform {

int ErrnoForWindowsError(unsigned long windowsError) {
  if (windowsError == ERROR_SHARING_VIOLATION || windowsError == ERROR_LOCK_VIOLATION) {
    return EACCES;
  }
  std::error_condition condition =
      std::error_code(static_cast<int>(windowsError), std::system_category())
          .default_error_condition();
  // A code without a generic counterpart stays in the system category, where its value is a
  // Windows number and no errno, so the answer is EIO.
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

}  // namespace platform
