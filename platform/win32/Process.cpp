#include "platform/Process.h"

#include <windows.h>

#include "platform/win32/Console.h"

namespace platform {

bool StandardErrorIsTerminal() { return ConsoleOf(STD_ERROR_HANDLE) != nullptr; }

LineErasingEscape::LineErasingEscape() {
  const HANDLE console = ConsoleOf(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console == nullptr || !GetConsoleMode(console, &mode)) return;
  works_ = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (works_ || !SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
  works_ = true;
  switchedConsole_ = console;
  modeBefore_ = mode;
}

LineErasingEscape::~LineErasingEscape() {
  if (switchedConsole_ != nullptr) SetConsoleMode(switchedConsole_, modeBefore_);
}

}  // namespace platform
