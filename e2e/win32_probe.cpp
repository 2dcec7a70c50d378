// Reads the program's windows under Wine from outside, as a tool of the system would, for the
// Windows window's end-to-end test:
//   win32_probe client        the client area of the window captioned VELMORA, its size and
//                             where it starts on the screen: "399x163+312+321"
//   win32_probe text TITLE    the text of the message box captioned TITLE
//   win32_probe source        the text of the VELMORA window's source box, its first EDIT
//   win32_probe console PROGRAM [ARGUMENT...]
//                             runs PROGRAM in a new console of code page 437 and prints the
//                             lines the console shows, trailing spaces dropped, as UTF-8;
//                             exit status PROGRAM's, 125 when there is no console (under
//                             Wine a Unix shell's streams are no console, and a new one
//                             needs the display)
// Exit status 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The message box's text is the static control with this identifier.
constexpr int kMessageBoxTextId = 0xFFFF;
// The exit status of `console` when it could not run the program in a console.
constexpr int kNoConsole = 125;

int PrintClientArea() {
  HWND window = FindWindowA(nullptr, "VELMORA");
  if (window == nullptr) return 1;
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("%ldx%ld+%ld+%ld\n", client.right, client.bottom, origin.x, origin.y);
  return 0;
}

int PrintText(HWND control) {
  if (control == nullptr) return 1;
  wchar_t wide[4096] = {};
  // Asked of the control itself: GetWindowText gives another program's box only its caption.
  SendMessageW(control, WM_GETTEXT, sizeof wide / sizeof wide[0], reinterpret_cast<LPARAM>(wide));
  char utf8[16384] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, int(sizeof utf8), nullptr, nullptr);
  std::fputs(utf8, stdout);
  std::fputc('\n', stdout);
  return 0;
}

int PrintBoxText(const char* title) {
  HWND box = FindWindowA(nullptr, title);
  return box == nullptr ? 1 : PrintText(GetDlgItem(box, kMessageBoxTextId));
}

int PrintSourceText() {
  HWND window = FindWindowA(nullptr, "VELMORA");
  return window == nullptr ? 1 : PrintText(FindWindowExA(window, nullptr, "Edit", nullptr));
}

// What follows the first `count` arguments of the command line `line`, as it was written.
const wchar_t* ArgumentsAfter(const wchar_t* line, int count) {
  for (int i = 0; i < count; ++i) {
    while (*line == L' ' || *line == L'\t') ++line;
    for (bool quoted = false; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
      if (*line == L'"') quoted = !quoted;
    }
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

std::string Utf8Of(const wchar_t* wide, int size) {
  std::string utf8(static_cast<std::size_t>(size) * 3, '\0');
  utf8.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(),
                                                           int(utf8.size()), nullptr, nullptr)));
  return utf8;
}

// The console's lines up to its cursor's, each as UTF-8 without its trailing spaces.
std::string ConsoleLines() {
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return {};
  const SHORT width = info.dwSize.X;
  std::string lines;
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    SMALL_RECT region{0, row, SHORT(width - 1), row};
    if (!ReadConsoleOutputW(screen, cells.data(), COORD{width, 1}, COORD{0, 0}, &region)) break;
    std::wstring line;
    for (const CHAR_INFO& cell : cells) line.push_back(cell.Char.UnicodeChar);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (row < info.dwCursorPosition.Y || !line.empty()) {
      lines += Utf8Of(line.data(), int(line.size())) + "\n";
    }
  }
  CloseHandle(screen);
  return lines;
}

int RunInConsole() {
  // The program and its arguments, quoted as they came: after the probe's name and "console".
  std::wstring commandLine = ArgumentsAfter(GetCommandLineW(), 2);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);  // the caller's, kept past the console
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // A console of the probe's own, in place of the one Wine gives a program started from a
  // Unix shell: the program shares it, and it outlives the program for reading.
  FreeConsole();
  PROCESS_INFORMATION process{};
  if (!AllocConsole() || !SetConsoleOutputCP(437) ||
      !CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "win32_probe: no console to run the program in (error %lu)\n",
                 GetLastError());
    return kNoConsole;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  const std::string lines = ConsoleLines();
  DWORD written = 0;
  WriteFile(out, lines.data(), DWORD(lines.size()), &written, nullptr);
  return int(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "client") == 0) return PrintClientArea();
  if (argc == 3 && std::strcmp(argv[1], "text") == 0) return PrintBoxText(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "source") == 0) return PrintSourceText();
  if (argc >= 3 && std::strcmp(argv[1], "console") == 0) return RunInConsole();
  std::fputs("usage: win32_probe client | text TITLE | source | console PROGRAM [ARGUMENT...]\n",
             stderr);
  return 2;
}
