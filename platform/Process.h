// Ending the process at once, with no further code of the program running; what the
// process's standard error is, and whether it erases a line with an escape.
#pragma once

namespace platform {

// Removes the named temporary files being written (PendingFiles.h), flushes the standard
// streams and ends the process with `status`; no destructors, no exit handlers, no window
// events run after it.
[[noreturn]] void EndProcess(int status);

// True when standard error goes to a terminal (and so a person watches it): on Windows a
// console, the one check that the standard streams' text is written by (CommandLine.h), so
// that NUL, a device too, is none.
bool StandardErrorIsTerminal();

// Has the terminal that standard error goes to act on the escape that erases the rest of a
// line ("\x1b[K") for as long as the object lives, and leaves its mode as it was after. A
// terminal on Linux always does; a Windows console does once its virtual-terminal processing
// is switched on, which Windows before 10 lacks, and the escape tried at the cursor shows
// that it acts on it.
class LineErasingEscape {
 public:
  LineErasingEscape();
  ~LineErasingEscape();
  LineErasingEscape(const LineErasingEscape&) = delete;
  LineErasingEscape& operator=(const LineErasingEscape&) = delete;

  // Whether the terminal erases with the escape; false when standard error goes to none.
  bool Works() const { return works_; }

 private:
  bool works_ = false;
#ifdef _WIN32
  void* switchedConsole_ = nullptr;  // a console whose mode was changed, to be given back
  unsigned long modeBefore_ = 0;
#endif
};

}  // namespace platform
