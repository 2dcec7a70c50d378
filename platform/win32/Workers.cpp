#include "platform/Workers.h"

#include <algorithm>
#include <thread>

namespace platform {

// The machine's count: a process runs on every processor unless it asks otherwise.
unsigned ProcessorsAvailable() noexcept {
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
