// Reads the program's windows under Wine from outside, as a tool of the system would, for the
// Windows window's end-to-end test:
//   win32_probe client        the client area of the window captioned VELMORA, its size and
//                             where it starts on the screen: "399x163+312+321"
//   win32_probe text TITLE    the text of the message box captioned TITLE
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

int PrintBoxText(const char* title) {
  HWND box = FindWindowA(nullptr, title);
  if (box == nullptr) return 1;
  HWND text = GetDlgItem(box, kMessageBoxTextId);
  if (text == nullptr) return 1;
  wchar_t wide[4096] = {};
  GetWindowTextW(text, wide, int(sizeof wide / sizeof wide[0]));
  char utf8[16384] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, int(sizeof utf8), nullptr, nullptr);
  std::fputs(utf8, stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "client") == 0) return PrintClientArea();
  if (argc == 3 && std::strcmp(argv[1], "text") == 0) return PrintBoxText(argv[2]);
  std::fputs("usage: win32_probe client | text TITLE\n", stderr);
  return 2;
}
