// The named temporary files the program is writing right now, and their removal when the
// program is ended early: by SIGINT, SIGTERM or SIGHUP, or at once through EndProcess.
// TextOutputFile registers each such file while it exists under its temporary name.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The files that may be pending at once: one for each conversion running at a time, and a
// few more for the lists and stylesheets written beside them.
inline constexpr std::size_t kMostPendingFiles = 64;

// Enters `path` as a file to remove if the program ends before ForgetPendingFile(ticket).
// Answers a ticket for it. Arms the removal on SIGINT, SIGTERM and SIGHUP the first time;
// a signal the program was started ignoring stays ignored. Raises 52 for a path longer than
// the system takes, 7 when too many files are pending at once.
int RegisterPendingFile(const std::string& path);

// The file of `ticket` has been named or removed: it is no longer the program's to remove.
void ForgetPendingFile(int ticket) noexcept;

// Removes every pending file. Async-signal-safe: the signal handler calls it.
void RemovePendingFiles() noexcept;

}  // namespace platform
