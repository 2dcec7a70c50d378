#include "platform/Process.h"

#include <windows.h>

#include <iterator>

#include "platform/win32/Console.h"

namespace platform {
namespace {

// Whether `console` acts on the escape: written at the cursor, where the line holds nothing
// after it yet, it leaves the cursor in place. A console that takes virtual-terminal
// processing but shows the escape as characters (Wine's does) has them erased again.
bool ErasesWithEscape(HANDLE console) {
  constexpr wchar_t kEscape[] = L"\x1b[K";
  CONSOLE_SCREEN_BUFFER_INFO before{}, after{};
  DWORD written = 0;
  if (!GetConsoleScreenBufferInfo(console, &before) ||
      !WriteConsoleW(console, kEscape, DWORD(std::size(kEscape) - 1), &written, nullptr) ||
      !GetConsoleScreenBufferInfo(console, &after)) {
    return false;
  }
  const COORD at = before.dwCursorPosition;
  if (after.dwCursorPosition.X == at.X && after.dwCursorPosition.Y == at.Y) return true;
  FillConsoleOutputCharacterW(console, L' ', written, at, &written);
  SetConsoleCursorPosition(console, at);
  return false;
}

}  // namespace

bool StandardErrorIsTerminal() { return ConsoleOf(STD_ERROR_HANDLE) != nullptr; }

LineErasingEscape::LineErasingEscape() {
  const HANDLE console = ConsoleOf(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console == nullptr || !GetConsoleMode(console, &mode)) return;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    // Windows before 10 refuses the mode.
    if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
    switchedConsole_ = console;
    modeBefore_ = mode;
  }
  works_ = ErasesWithEscape(console);
}

LineErasingEscape::~LineErasingEscape() {
  if (switchedConsole_ != nullptr) SetConsoleMode(switchedConsole_, modeBefore_);
}

}  // namespace platform
