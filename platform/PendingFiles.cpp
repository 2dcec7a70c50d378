#include "platform/PendingFiles.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/Error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

#ifdef PATH_MAX
constexpr std::size_t kMaxPathBytes = PATH_MAX;
#else
constexpr std::size_t kMaxPathBytes = 4096;
#endif
// A few files at most are written at one time: a page, a list or the stylesheet.
constexpr std::size_t kSlotCount = 16;

// A slot's path is read by a handler only while the slot is Filled; a writer fills it while
// it is Claimed, which no handler reads.
enum SlotState : int { kFree, kClaimed, kFilled };
struct Slot {
  std::atomic<int> state{kFree};
  char path[kMaxPathBytes + 1];
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

std::array<Slot, kSlotCount> slots;

#ifndef _WIN32
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes what is pending, then lets the signal end the program the usual way, so that the
// parent sees the signal's own status.
void RemoveAndEnd(int signalNumber) {
  RemovePendingFiles();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // blocked until the handler returns, then it ends the program
}

void ArmRemovalOnInterrupt() {
  for (int signalNumber : kInterruptSignals) {
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (int other : kInterruptSignals) sigaddset(&action.sa_mask, other);
    sigaction(signalNumber, &action, nullptr);
  }
}
#else
// Ctrl+C, Ctrl+Break and a closed console window end a Windows program through this
// handler, on a thread of its own; the default handler then ends it the usual way.
BOOL WINAPI RemoveOnConsoleEvent(DWORD) {
  RemovePendingFiles();
  return FALSE;
}

void ArmRemovalOnInterrupt() { SetConsoleCtrlHandler(RemoveOnConsoleEvent, TRUE); }

// Removes the file at the UTF-8 `path`, without allocating: its wide name is made on the
// stack. A file still open is removed as soon as it is closed, which the end of the program
// does.
void RemoveFile(const char* path) {
  wchar_t wide[kMaxPathBytes + 1];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kMaxPathBytes + 1) > 0) DeleteFileW(wide);
}
#endif

}  // namespace

int RegisterPendingFile(const std::string& path) {
  static std::once_flag armed;
  std::call_once(armed, ArmRemovalOnInterrupt);
  if (path.size() > kMaxPathBytes) Raise(ErrorNumber::BadFileNameOrNumber, path);
  for (std::size_t ticket = 0; ticket < slots.size(); ++ticket) {
    int expected = kFree;
    if (!slots[ticket].state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(slots[ticket].path, path.c_str(), path.size() + 1);
    slots[ticket].state.store(kFilled);
    return static_cast<int>(ticket);
  }
  Raise(ErrorNumber::OutOfMemory, path);
}

void ForgetPendingFile(int ticket) noexcept { slots[ticket].state.store(kFree); }

void RemovePendingFiles() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load() != kFilled) continue;
#ifdef _WIN32
    RemoveFile(slot.path);
#else
    unlink(slot.path);
#endif
    slot.state.store(kFree);
  }
}

}  // namespace platform
