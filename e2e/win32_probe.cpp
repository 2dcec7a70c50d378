// Reads the program's windows under Wine from outside, as a tool of the system would, for the
// Windows window's end-to-end test:
//   win32_probe client        the client area of the window captioned VELMORA, its size and
//                             where it starts on the screen: "399x163+312+321"
//   win32_probe text TITLE    the text of the message box captioned TITLE
//   win32_probe source        the text of the VELMORA window's source box, its first EDIT
// Exit status 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The message box's text is the static control with this identifier.
constexpr int kMessageBoxTextId = 0xFFFF;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "client") == 0) return PrintClientArea();
  if (argc == 3 && std::strcmp(argv[1], "text") == 0) return PrintBoxText(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "source") == 0) return PrintSourceText();
  std::fputs("usage: win32_probe client | text TITLE | source\n", stderr);
  return 2;
}
