#include "platform/win32/Win32WindowView.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/WindowDesign.h"

namespace platform {
namespace {

using design::kClientHeight;
using design::kClientWidth;
constexpr int kIconResource = 1;
constexpr wchar_t kWindowClass[] = L"VELMORA";
// Posted with a task of Post() to run on the window's thread.
constexpr UINT kRunTask = WM_APP + 1;

// Control and menu identifiers; 1 and 2 are what Enter and Esc send, so no control has them.
enum Id : int {
  kTxtSource = 101,
  kCmdSource,
  kTxtTarget,
  kTxtStyle,
  kCmdConvert,
  kStbMain,
  kMnuFileExit
};

std::wstring WideOf(const std::string& utf8) { return LexicalPathOf(utf8).native(); }

std::string Utf8OfWide(const std::wstring& wide) { return Utf8Of(std::filesystem::path(wide)); }

// Made without a size: the view places it for the window's dots per inch.
HWND NewControl(HWND parent, const wchar_t* kind, const wchar_t* caption, DWORD style,
                DWORD exStyle, int id) {
  return CreateWindowExW(exStyle, kind, caption, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

HWND NewLabel(HWND parent, const wchar_t* caption) {
  return NewControl(parent, L"STATIC", caption, SS_RIGHT | SS_CENTERIMAGE, 0, 0);
}

HWND NewTextBox(HWND parent, int id) {
  return NewControl(parent, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, id);
}

HWND NewButton(HWND parent, const wchar_t* caption, int id) {
  // BS_PUSHBUTTON, never BS_DEFPUSHBUTTON: Enter in a box clicks nothing.
  return NewControl(parent, L"BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, 0, id);
}

void AddToolTip(HWND tips, HWND parent, HWND control, const wchar_t* text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HMENU NewMenuBar() {
  HMENU mnuFile = CreatePopupMenu();
  AppendMenuW(mnuFile, MF_STRING, kMnuFileExit, L"E&xit");
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuFile), L"&File");
  return bar;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The dots per inch of the monitor the window is on. Systems before Windows 10 lack
// GetDpiForWindow; there every window has the system's.
int DpiOf(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  return dpiForWindow != nullptr ? static_cast<int>(dpiForWindow(window)) : SystemDpi();
}

HICON Icon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                       IMAGE_ICON, size, size, LR_SHARED));
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* view = reinterpret_cast<Win32WindowView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view != nullptr && view->Handled(message, wParam, lParam)) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = Icon(GetSystemMetrics(SM_CXICON));
  windowClass.hIconSm = Icon(GetSystemMetrics(SM_CXSMICON));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
}

// Keys and clicks that a busy window drops when they are meant for its boxes and buttons.
// Alt with a letter stays, so that Alt+F still opens the menu.
bool IsPersonsInput(UINT message) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL: return true;
    default: return false;
  }
}

// A "|"-separated filter as the dialog takes it: each part ended by a null, the whole by two.
std::wstring DialogFilterOf(const std::string& filter) {
  std::wstring parts = WideOf(filter);
  std::replace(parts.begin(), parts.end(), L'|', L'\0');
  parts.push_back(L'\0');
  return parts;  // c_str() adds the second null
}

}  // namespace

void Win32OpenFileDialog::ShowOpen() {
  const std::wstring filter = DialogFilterOf(settings.filter);
  const std::wstring title = WideOf(settings.dialogTitle);
  const std::wstring folder = WideOf(settings.initDir);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = settings.filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(std::max(settings.filterIndex, 0));
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = static_cast<DWORD>(settings.flags & (kOfnFileMustExist | kOfnHideReadOnly));
  if (!GetOpenFileNameW(&dialog)) {
    const DWORD code = CommDlgExtendedError();
    if (code == 0) Raise(ErrorNumber::CancelSelected, "OpenFileDialog");
    Raise(ErrorNumber::InvalidProcedureCall, "OpenFileDialog",
          "The open-file dialog failed with code " + std::to_string(code));
  }
  SetFileName(Utf8OfWide(file.data()));
}

void Win32MsgBox::Show(const std::string& title, const std::string& text) {
  MessageBoxW(owner_, WideOf(text).c_str(), WideOf(title).c_str(), MB_OK);
}

Win32WindowView::Win32WindowView() {
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                     ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  RegisterWindowClass();

  // A fixed single border with the close button and the system menu, no minimise or
  // maximise; sized for its client area once its monitor's dots per inch are known.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_ACCEPTFILES | WS_EX_CONTROLPARENT;
  frmVELMORA_ =
      CreateWindowExW(exStyle, kWindowClass, L"VELMORA", style, 0, 0, kClientWidth, kClientHeight,
                      nullptr, NewMenuBar(), GetModuleHandleW(nullptr), this);
  if (frmVELMORA_ == nullptr) {
    Raise(ErrorNumber::OutOfMemory, "VELMORA", "The window could not be made");
  }
  dpi_ = DpiOf(frmVELMORA_);
  BuildControls();
  Scale();
  // Centred on the work area.
  RECT outer{}, screen{};
  GetWindowRect(frmVELMORA_, &outer);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
  SetWindowPos(frmVELMORA_, nullptr,
               screen.left + (screen.right - screen.left - (outer.right - outer.left)) / 2,
               screen.top + (screen.bottom - screen.top - (outer.bottom - outer.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dlgMain_ = std::make_unique<Win32OpenFileDialog>(frmVELMORA_);
  messageBox_ = std::make_unique<Win32MsgBox>(frmVELMORA_);
}

Win32WindowView::~Win32WindowView() {
  if (IsWindow(frmVELMORA_)) DestroyWindow(frmVELMORA_);
  if (font_ != nullptr) DeleteObject(static_cast<HFONT>(font_));
}

void Win32WindowView::BuildControls() {
  HWND window = frmVELMORA_;
  // Created in the tab order: the boxes and buttons take it, the labels never the focus.
  Placed(NewLabel(window, L"POV Source:"), design::kLblSource);
  txtSource_ = Placed(NewTextBox(window, kTxtSource), design::kTxtSource);
  cmdSource_ = Placed(NewButton(window, L"...", kCmdSource), design::kCmdSource);
  Placed(NewLabel(window, L"HTML target:"), design::kLblTarget);
  txtTarget_ = Placed(NewTextBox(window, kTxtTarget), design::kTxtTarget);
  Placed(NewLabel(window, L"CSS Stylesheet:"), design::kLblStyle);
  txtStyle_ = Placed(NewTextBox(window, kTxtStyle), design::kTxtStyle);
  cmdConvert_ = Placed(NewButton(window, L"&Convert", kCmdConvert), design::kCmdConvert);
  // Placed by the window, not docked by itself: the full width along the bottom edge.
  stbMain_ = Placed(NewControl(window, STATUSCLASSNAMEW, nullptr,
                               SBARS_TOOLTIPS | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, kStbMain),
                    design::kStbMain);
  SendMessageW(stbMain_, SB_SETTIPTEXTW, 1,
               reinterpret_cast<LPARAM>(L"Please open a file for convertion"));
  SetPanelText(2, "no file selected");

  HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  AddToolTip(tips, window, cmdConvert_, L"Click to convert the current file");
}

HWND Win32WindowView::Placed(HWND control, design::Place place) {
  places_.emplace_back(control, place);
  return control;
}

int Win32WindowView::Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

void Win32WindowView::Scale() {
  // The menu bar may take more room than an adjustment assumes: the client area comes first.
  RECT outer{}, client{};
  GetWindowRect(frmVELMORA_, &outer);
  GetClientRect(frmVELMORA_, &client);
  SetWindowPos(frmVELMORA_, nullptr, 0, 0,
               outer.right - outer.left + Scaled(kClientWidth) - client.right,
               outer.bottom - outer.top + Scaled(kClientHeight) - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const auto& [control, place] : places_) {
    MoveWindow(control, Scaled(place.left), Scaled(place.top), Scaled(place.width),
               Scaled(place.height), TRUE);
  }
  // Panel 1 takes the width that panel 2, fixed, leaves.
  const int rightEdges[] = {Scaled(kClientWidth) - Scaled(design::kPanel2Width), -1};
  SendMessageW(stbMain_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rightEdges));
  ScaleFont();
}

void Win32WindowView::ScaleFont() {
  // The system's message font is measured at the system's dots per inch.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi_, SystemDpi());
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  for (const auto& placed : places_) {
    SendMessageW(placed.first, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_ != nullptr) DeleteObject(static_cast<HFONT>(font_));
  font_ = font;
}

HWND Win32WindowView::BoxOf(Box box) const {
  switch (box) {
    case Box::Source: return txtSource_;
    case Box::Target: return txtTarget_;
    case Box::Style: return txtStyle_;
  }
  return txtSource_;
}

std::string Win32WindowView::Text(Box box) const {
  HWND control = BoxOf(box);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), int(text.size()))));
  return Utf8OfWide(text);
}

void Win32WindowView::SetText(Box box, const std::string& text) {
  // The box tells of a change even when the text stays the same; the form hears of real ones.
  if (Text(box) == text) return;
  SetWindowTextW(BoxOf(box), WideOf(text).c_str());
}

void Win32WindowView::SetConvertEnabled(bool enabled) { EnableWindow(cmdConvert_, enabled); }

void Win32WindowView::SetPanelText(int position, const std::string& text) {
  if (position < 1 || position > 2) Raise(ErrorNumber::SubscriptOutOfRange, "stbMain");
  SendMessageW(stbMain_, SB_SETTEXTW, static_cast<WPARAM>(position - 1),
               reinterpret_cast<LPARAM>(WideOf(text).c_str()));
}

void Win32WindowView::ShowMessage(const std::string& title, const std::string& text) {
  messageBox_->Show(title, text);
}

void Win32WindowView::FocusSource() { SetFocus(txtSource_); }

void Win32WindowView::Post(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(frmVELMORA_, kRunTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void Win32WindowView::Show() {
  ShowWindow(frmVELMORA_, SW_SHOW);
  UpdateWindow(frmVELMORA_);
  SetForegroundWindow(frmVELMORA_);
  FocusSource();
}

int Win32WindowView::Run() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (Intercepted(&message)) continue;
    // Tab between the controls and the access keys of the buttons (Alt+C).
    if (IsDialogMessageW(frmVELMORA_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

bool Win32WindowView::Intercepted(const void* queued) {
  const MSG& message = *static_cast<const MSG*>(queued);
  if (message.hwnd == nullptr ||
      (message.hwnd != frmVELMORA_ && !IsChild(frmVELMORA_, message.hwnd))) {
    return false;
  }
  // Key preview: Esc comes as a key, before a box or the dialog manager makes anything of it;
  // every other character once it is one.
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    if (events_->KeyPreview(kEscapeCharacter)) return true;
  } else if (message.message == WM_CHAR && events_->KeyPreview(int(message.wParam))) {
    return true;
  }
  return busy_ && message.hwnd != frmVELMORA_ && IsPersonsInput(message.message);
}

bool Win32WindowView::Handled(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case WM_COMMAND: Command(LOWORD(wParam), HIWORD(wParam)); return true;
    case WM_DROPFILES: FileDropped(reinterpret_cast<void*>(wParam)); return true;
    case WM_CLOSE:
      if (events_->CloseAsked()) DestroyWindow(frmVELMORA_);
      return true;
    case WM_ACTIVATE:
      // A window that is no dialog forgets its focus when a box or another program takes it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        lastFocus_ = GetFocus();
      } else {
        SetFocus(lastFocus_ != nullptr && IsChild(frmVELMORA_, lastFocus_) ? lastFocus_
                                                                           : txtSource_);
      }
      return true;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: where the system proposes, sized for it.
      const auto* proposed = reinterpret_cast<const RECT*>(lParam);
      dpi_ = HIWORD(wParam);
      SetWindowPos(frmVELMORA_, nullptr, proposed->left, proposed->top,
                   proposed->right - proposed->left, proposed->bottom - proposed->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Scale();
      return true;
    }
    case WM_DESTROY: PostQuitMessage(0); return true;
    case kRunTask: {
      const std::unique_ptr<std::function<void()>> task(
          reinterpret_cast<std::function<void()>*>(lParam));
      (*task)();
      return true;
    }
    default: return false;
  }
}

void Win32WindowView::Command(int id, int code) {
  if (id == kTxtSource && code == EN_CHANGE) events_->SourceChanged();
  if (id == kCmdSource && code == BN_CLICKED) events_->BrowseClicked();
  if (id == kCmdConvert && code == BN_CLICKED) events_->ConvertClicked();
  if (id == kMnuFileExit) events_->ExitChosen();
}

void Win32WindowView::FileDropped(void* dropped) {
  auto drop = static_cast<HDROP>(dropped);
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    std::wstring path(static_cast<std::size_t>(DragQueryFileW(drop, 0, nullptr, 0)) + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), UINT(path.size())));
    const std::string file = Utf8OfWide(path);
    if (events_->FileDragged(file)) events_->FileDropped(file);
  }
  DragFinish(drop);
}

}  // namespace platform
