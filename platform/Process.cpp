#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void EndProcess(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
