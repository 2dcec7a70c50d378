#include "platform/PendingFiles.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/Error.h"
#include "platform/FileWritingSystem.h"
#include "platform/Path.h"

namespace platform {
namespace {

// A slot's path is read by a handler only while the slot is Filled; a writer fills it while
// it is Claimed, which no handler reads.
enum SlotState : int { kFree, kClaimed, kFilled };
struct Slot {
  std::atomic<int> state{kFree};
  char path[os::kMaxPathBytes + 1];
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

std::array<Slot, kMostPendingFiles> slots;

}  // namespace

int RegisterPendingFile(const std::string& path) {
  static std::once_flag armed;
  std::call_once(armed, os::ArmRemovalOnInterrupt);
  // Kept as the system is handed it, so that the removal has nothing to resolve.
  const std::u8string name = PathOf(path).u8string();
  if (name.size() > os::kMaxPathBytes) Raise(ErrorNumber::BadFileNameOrNumber, path);
  for (std::size_t ticket = 0; ticket < slots.size(); ++ticket) {
    int expected = kFree;
    if (!slots[ticket].state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(slots[ticket].path, name.c_str(), name.size() + 1);
    slots[ticket].state.store(kFilled);
    return static_cast<int>(ticket);
  }
  Raise(ErrorNumber::OutOfMemory, path);
}

void ForgetPendingFile(int ticket) noexcept { slots[ticket].state.store(kFree); }

void RemovePendingFiles() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load() != kFilled) continue;
    os::RemoveFile(slot.path);
    slot.state.store(kFree);
  }
}

}  // namespace platform
