// Ending the process at once, with no further code of the program running; what the
// process's standard error is.
#pragma once

namespace platform {

// Removes the named temporary files being written (PendingFiles.h), flushes the standard
// streams and ends the process with `status`; no destructors, no exit handlers, no window
// events run after it.
[[noreturn]] void EndProcess(int status);

// True when standard error goes to a terminal (and so a person watches it).
bool StandardErrorIsTerminal();

}  // namespace platform
