// The face of the program's window on one system: its controls, made by that system's
// toolkit, and what a person does with them. The window's rules live in the form that owns
// the view (shell/frmVELMORA); a view only shows what the form sets and passes each of a
// person's actions on to it. Qt's view is platform/qt/QtWindowView, Windows' own is
// platform/win32/Win32WindowView.
#pragma once

#include <functional>
#include <string>

#include "platform/OpenFileDialog.h"

namespace platform {

// What the controls tell the form, each at the moment it happens, on the window's thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The source box's text changed, typed or set by the program.
  virtual void SourceChanged() = 0;
  virtual void BrowseClicked() = 0;
  virtual void ConvertClicked() = 0;
  // A character key typed in any of the window's controls, before the control sees it:
  // whether the form took it, so that the control never does.
  virtual bool KeyPreview(int characterCode) = 0;
  // File, Exit.
  virtual void ExitChosen() = 0;
  // The close button or the system menu's Close: whether the window may close.
  virtual bool CloseAsked() = 0;
  // A file dragged onto the window: whether dropping it there would be taken.
  virtual bool FileDragged(const std::string& path) = 0;
  // A file dropped on the window, one that FileDragged accepted.
  virtual void FileDropped(const std::string& path) = 0;
};

// The character code of Esc, as KeyPreview gets it.
inline constexpr int kEscapeCharacter = 27;

enum class Box { Source, Target, Style };

class WindowView {
 public:
  virtual ~WindowView() = default;
  // Whom the controls tell from now on; set once, before the form sets any text.
  virtual void SetEvents(WindowEvents& events) = 0;
  virtual std::string Text(Box box) const = 0;
  // A source text that differs from the box's tells SourceChanged before this returns.
  virtual void SetText(Box box, const std::string& text) = 0;
  virtual void SetConvertEnabled(bool enabled) = 0;
  // Panels counted from 1, as the status bar shows them.
  virtual void SetPanelText(int position, const std::string& text) = 0;
  virtual OpenFileDialog& Dialog() = 0;
  // A modal box with one OK button, over the window.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  virtual void FocusSource() = 0;
  // While busy, the window keeps painting but drops a person's input meant for its boxes and
  // buttons; the key preview, the menu and the close button still reach the form.
  virtual void SetBusy(bool busy) = 0;
  // Runs `task` on the window's thread, from its event loop; called from any thread.
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace platform
