#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/PendingFiles.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

void EndProcess(int status) {
  RemovePendingFiles();
  std::fflush(nullptr);
  std::_Exit(status);
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace platform
