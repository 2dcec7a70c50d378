// The program's one window: the scene, page and stylesheet boxes, browsing for the scene,
// the Convert button with its progress in the status bar, and leaving with Esc or
// File, Exit. Start-up (velmora.cpp) shows it once; everything later starts from its events.
// Every rule of the window is here, once, against the system's view of its controls
// (platform/WindowView.h), which only makes the controls and passes on what a person does.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "platform/WindowView.h"
#include "shell/modMain.h"

// What the window calls outside itself; tests replace any of it. The defaults are the
// program's own, and fileExists asks modMain::objFSO, which must exist from the window's
// construction on.
struct WindowServices {
  std::function<void()> exitProgram = modMain::ExitProgram;
  std::function<bool(const std::string& path)> fileExists = [](const std::string& path) {
    return modMain::objFSO->FileExists(path);
  };
  // Called on a thread of its own; the window takes no input until it returns.
  using ConversionRun = std::function<void(
      const std::string& strSource, const std::string& strTarget, const std::string& strStyle)>;
  ConversionRun runConversion = modMain::RunConversion;
};

class frmVELMORA : private platform::WindowEvents {
 public:
  // Takes `view`'s events and runs the load steps (the source check included); the view
  // must outlive the form.
  explicit frmVELMORA(platform::WindowView& view, WindowServices services = {});
  // Waits for a conversion run that is still under way.
  ~frmVELMORA() override;

  // The window as started with a scene: `path` (made absolute) in the source box as if
  // browsed to, the page proposed beside it; Convert follows the source check.
  void OpenScene(const std::string& path);

 private:
  void Form_Load();
  void txtSource_Change();
  void cmdSource_Click();
  void cmdConvert_Click();
  void mnuFileExit_Click();
  bool Form_KeyPress(int characterCode);
  void CheckSource();

  // Sets the source box to `path` and the target box to it followed by ".html".
  void SetSourceAndTarget(const std::string& path);
  // The same for `path`, a file known to exist, and enables Convert.
  void TakeSourceFile(const std::string& path);

  // The end of a run, back on the window's thread: "Done", or the failure's box.
  void EndConversion(const std::string& strSource, const std::string& strTarget,
                     std::exception_ptr failure);
  bool Converting() const { return conversion_.joinable(); }

  // What the view passes on.
  void SourceChanged() override { txtSource_Change(); }
  void BrowseClicked() override { cmdSource_Click(); }
  void ConvertClicked() override { cmdConvert_Click(); }
  bool KeyPreview(int characterCode) override { return Form_KeyPress(characterCode); }
  void ExitChosen() override { mnuFileExit_Click(); }
  bool CloseAsked() override;
  bool FileDragged(const std::string& path) override;
  void FileDropped(const std::string& path) override;

  platform::WindowView& view_;
  WindowServices services_;
  // Declared last, so that it is joined before the services that the run calls go.
  std::jthread conversion_;
};
