/*
 * Ends the process, doing by hand the cleanup that _Exit leaves out.
 */
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/PendingFiles.h"

namespace platform {

void EndProcess(int status) {
  RemovePendingFiles();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
