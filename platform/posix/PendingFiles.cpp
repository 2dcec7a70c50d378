// The removal of pending files on POSIX systems: on SIGINT, SIGTERM and SIGHUP.
#include "platform/PendingFiles.h"

#include <signal.h>
#include <unistd.h>

#include "platform/FileWritingSystem.h"

namespace platform {
namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes what is pending, then lets the signal end the program the usual way, so that the
// parent sees the signal's own status.
void RemoveAndEnd(int signalNumber) {
  RemovePendingFiles();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // blocked until the handler returns, then it ends the program
}

}  // namespace

void os::ArmRemovalOnInterrupt() {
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

void os::RemoveFile(const char* path) noexcept { unlink(path); }

}  // namespace platform
