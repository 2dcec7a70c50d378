// Ending the process at once, with no further code of the program running.
#pragma once

namespace platform {

// Removes the named temporary files being written (PendingFiles.h), flushes the standard
// streams and ends the process with `status`; no destructors, no exit handlers, no window
// events run after it.
[[noreturn]] void EndProcess(int status);

}  // namespace platform
