/*
 * Counts the processors this process may run on by its affinity mask, else by the hardware count,
 * at least 1.
 */
#include "platform/Workers.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace platform {

unsigned ProcessorsAvailable() noexcept {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
