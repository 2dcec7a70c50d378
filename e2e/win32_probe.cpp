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
//   win32_probe console-mode PROGRAM [ARGUMENT...]
//                             the same, but prints the output mode of the console before
//                             and after the run: "3 3"
//   win32_probe controls      each control of the VELMORA window, in creation order, with
//                             its place in the client area: "Button 180x132 122x50"
//   win32_probe version FILE  FILE's version information: the fixed file and product
//                             versions, then ProductName, FileDescription, FileVersion and
//                             ProductVersion of its first language, one a line
//   win32_probe manifest FILE the manifest FILE starts with, its resource 1
//   win32_probe icon FILE     the widths of the images of FILE's first icon, one a line
// Exit status 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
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

// The output mode of the console's screen buffer.
DWORD ScreenMode() {
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (screen != INVALID_HANDLE_VALUE) {
    GetConsoleMode(screen, &mode);
    CloseHandle(screen);
  }
  return mode;
}

// Runs the program in a console; prints the lines it shows, or with `modes` the console's
// output mode before and after.
int RunInConsole(bool modes) {
  // The program and its arguments, quoted as they came: after the probe's name and its mode.
  std::wstring commandLine = ArgumentsAfter(GetCommandLineW(), 2);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);  // the caller's, kept past the console
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // A console of the probe's own, in place of the one Wine gives a program started from a
  // Unix shell: the program shares it, and it outlives the program for reading.
  FreeConsole();
  const bool hasConsole = AllocConsole() && SetConsoleOutputCP(437);
  const DWORD modeBefore = hasConsole ? ScreenMode() : 0;
  PROCESS_INFORMATION process{};
  if (!hasConsole || !CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                     nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "win32_probe: no console to run the program in (error %lu)\n",
                 GetLastError());
    return kNoConsole;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  const std::string lines =
      modes ? std::to_string(modeBefore) + " " + std::to_string(ScreenMode()) + "\n"
            : ConsoleLines();
  DWORD written = 0;
  WriteFile(out, lines.data(), DWORD(lines.size()), &written, nullptr);
  return int(status);
}

int PrintControls() {
  HWND window = FindWindowA(nullptr, "VELMORA");
  if (window == nullptr) return 1;
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    char kind[64] = {};
    GetClassNameA(control, kind, int(sizeof kind));
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
    std::printf("%s %ldx%ld %ldx%ld\n", kind, place.left, place.top, place.right - place.left,
                place.bottom - place.top);
  }
  return 0;
}

std::string Utf8Of(const wchar_t* wide) { return Utf8Of(wide, int(std::wcslen(wide))); }

std::wstring WideOf(const char* text) {
  wchar_t wide[4096] = {};
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, int(sizeof wide / sizeof wide[0]));
  return wide;
}

void PrintFourNumbers(DWORD high, DWORD low) {
  std::printf("%u.%u.%u.%u\n", unsigned(HIWORD(high)), unsigned(LOWORD(high)),
              unsigned(HIWORD(low)), unsigned(LOWORD(low)));
}

int PrintVersion(const char* file) {
  const std::wstring path = WideOf(file);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return 1;
  std::string data(size, '\0');
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return 1;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", &value, &length)) return 1;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  PrintFourNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  PrintFourNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length)) return 1;
  const auto* language = static_cast<const WORD*>(value);
  wchar_t block[64];
  for (const wchar_t* name :
       {L"ProductName", L"FileDescription", L"FileVersion", L"ProductVersion"}) {
    swprintf(block, sizeof block / sizeof block[0], L"\\StringFileInfo\\%04x%04x\\%ls",
             unsigned(language[0]), unsigned(language[1]), name);
    const bool found = VerQueryValueW(data.data(), block, &value, &length) && length > 0;
    std::printf("%s\n", found ? Utf8Of(static_cast<const wchar_t*>(value)).c_str() : "");
  }
  return 0;
}

// FILE's resource 1 of a type, or nothing.
HRSRC FindFirstResource(HMODULE module, const wchar_t* type) {
  return module == nullptr ? nullptr : FindResourceW(module, MAKEINTRESOURCEW(1), type);
}

HMODULE LoadAsData(const char* file) {
  return LoadLibraryExW(WideOf(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

int PrintManifest(const char* file) {
  HMODULE module = LoadAsData(file);
  HRSRC found = FindFirstResource(module, MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (found == nullptr) return 1;
  const auto* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
  std::fwrite(text, 1, SizeofResource(module, found), stdout);
  return 0;
}

int PrintIconSizes(const char* file) {
  HMODULE module = LoadAsData(file);
  HRSRC found = FindFirstResource(module, MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  if (found == nullptr) return 1;
  // A group header of three WORDs, then an entry of 14 bytes an image, its width first.
  const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const int count = group[4] | group[5] << 8;
  for (int image = 0; image < count; ++image) {
    const int width = group[6 + 14 * image];
    std::printf("%d\n", width == 0 ? 256 : width);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "client") == 0) return PrintClientArea();
  if (argc == 3 && std::strcmp(argv[1], "text") == 0) return PrintBoxText(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "source") == 0) return PrintSourceText();
  if (argc >= 3 && std::strcmp(argv[1], "console") == 0) return RunInConsole(false);
  if (argc >= 3 && std::strcmp(argv[1], "console-mode") == 0) return RunInConsole(true);
  if (argc == 2 && std::strcmp(argv[1], "controls") == 0) return PrintControls();
  if (argc == 3 && std::strcmp(argv[1], "version") == 0) return PrintVersion(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "manifest") == 0) return PrintManifest(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "icon") == 0) return PrintIconSizes(argv[2]);
  std::fputs(
      "usage: win32_probe client | text TITLE | source | console PROGRAM [ARGUMENT...] | "
      "console-mode PROGRAM [ARGUMENT...] | "
      "controls | version FILE | manifest FILE | icon FILE\n",
      stderr);
  return 2;
}
