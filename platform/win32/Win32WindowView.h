// The program's window on Windows, made of the system's own controls: EDIT boxes, BUTTONs,
// a two-part status bar, the common open-file dialog and message boxes. The window has a
// fixed client area of 399 x 163 pixels below its menu bar at 96 dpi, scaled for the dots per
// inch of its monitor (per-monitor aware, through its manifest), is centred on the screen, and
// passes what a person does to the form (platform/WindowView.h). Text is UTF-16 towards the
// system and UTF-8 towards the form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/MsgBox.h"
#include "platform/OpenFileDialog.h"
#include "platform/WindowDesign.h"
#include "platform/WindowView.h"

struct HWND__;  // the system's window handle, HWND

namespace platform {

// The common open-file dialog (GetOpenFileNameW), modal over `owner`.
class Win32OpenFileDialog : public OpenFileDialog {
 public:
  explicit Win32OpenFileDialog(HWND__* owner) : owner_(owner) {}
  void ShowOpen() override;

 private:
  HWND__* owner_;
};

// The system's message box with one OK button, modal over `owner` (over nothing when null).
class Win32MsgBox : public MsgBox {
 public:
  explicit Win32MsgBox(HWND__* owner) : owner_(owner) {}
  void Show(const std::string& title, const std::string& text) override;

 private:
  HWND__* owner_;
};

class Win32WindowView : public WindowView {
 public:
  // Makes the window and its controls, hidden until Show().
  Win32WindowView();
  ~Win32WindowView() override;
  Win32WindowView(const Win32WindowView&) = delete;
  Win32WindowView& operator=(const Win32WindowView&) = delete;

  void SetEvents(WindowEvents& events) override { events_ = &events; }
  std::string Text(Box box) const override;
  void SetText(Box box, const std::string& text) override;
  void SetConvertEnabled(bool enabled) override;
  void SetPanelText(int position, const std::string& text) override;
  OpenFileDialog& Dialog() override { return *dlgMain_; }
  void ShowMessage(const std::string& title, const std::string& text) override;
  void FocusSource() override;
  void SetBusy(bool busy) override { busy_ = busy; }
  void Post(std::function<void()> task) override;

  void Show();
  // Answers the window's messages until it is closed; the program's exit status.
  int Run();

  // Answers one of the window's own messages from the system, where it is one of the view's;
  // the system's default answers the rest.
  bool Handled(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

 private:
  void BuildControls();
  // Keeps the control's place at 96 dpi, where Scale() puts it; the control.
  HWND__* Placed(HWND__* control, design::Place place);
  // Sizes the client area, places the controls and sizes their font for the window's
  // dots per inch.
  void Scale();
  void ScaleFont();
  int Scaled(int pixels) const;
  HWND__* BoxOf(Box box) const;
  // Whether the key preview took `message`, or a busy window drops it.
  bool Intercepted(const void* message);
  void Command(int id, int code);
  void FileDropped(void* drop);

  HWND__* frmVELMORA_ = nullptr;
  HWND__* txtSource_ = nullptr;
  HWND__* cmdSource_ = nullptr;
  HWND__* txtTarget_ = nullptr;
  HWND__* txtStyle_ = nullptr;
  HWND__* cmdConvert_ = nullptr;
  HWND__* stbMain_ = nullptr;
  HWND__* lastFocus_ = nullptr;  // while another window is active
  void* font_ = nullptr;
  // The dots per inch of the monitor the window is on, and every control's place at 96.
  int dpi_ = 96;
  std::vector<std::pair<HWND__*, design::Place>> places_;
  std::unique_ptr<OpenFileDialog> dlgMain_;
  std::unique_ptr<MsgBox> messageBox_;
  WindowEvents* events_ = nullptr;
  bool busy_ = false;
};

}  // namespace platform
