// The program's one window: the scene, page and stylesheet boxes, browsing for the scene,
// the Convert button with its progress in the status bar, and leaving with Esc or
// File, Exit. Start-up (velmora.cpp) shows it once; everything later starts from its events.
#pragma once

#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/qt/MsgBox.h"
#include "platform/qt/OpenFileDialog.h"
#include "platform/qt/StatusBar.h"
#include "shell/modMain.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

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
  // Left empty, the window makes the dialog and the box that a person sees.
  std::unique_ptr<platform::OpenFileDialog> dialog;
  std::unique_ptr<platform::MsgBox> messageBox;
};

// The controls carry their names as object names (txtSource, cmdConvert, stbMain, mnuFile,
// mnuFileExit, ...), by which tests find them.
class frmVELMORA : public QMainWindow {
 public:
  // Builds the window and runs its load steps (the source check included); show() shows it.
  explicit frmVELMORA(WindowServices services = {});
  // Waits for a conversion run that is still under way.
  ~frmVELMORA() override;

  // The window as started with a scene: `path` (made absolute) in the source box as if
  // browsed to, the page proposed beside it; Convert follows the source check.
  void OpenScene(const std::string& path);

 protected:
  // Key preview: sees every key typed into the window's controls before they do; during a
  // run it also drops the input meant for them.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls(double scale);
  void CentreOnScreen();

  void Form_Load();
  bool Form_KeyPress(const QKeyEvent& event);
  void txtSource_Change();
  void cmdSource_Click();
  void cmdConvert_Click();
  void mnuFileExit_Click();
  void CheckSource();

  // Sets the source box to `path` and the target box to it followed by ".html".
  void SetSourceAndTarget(const QString& path);
  // The same for `path`, a file known to exist, and enables Convert.
  void TakeSourceFile(const QString& path);
  // The existing file that a drag carries, or an empty text; always empty during a run.
  QString DraggedFile(const QMimeData* data) const;

  // The end of a run, back on the window's thread: "Done", or the failure's box.
  void EndConversion(const std::string& strSource, const std::string& strTarget,
                     std::exception_ptr failure);
  bool Converting() const { return conversion_.joinable(); }
  // Whether `event` is a person's input that a run drops: keys, clicks and the like meant
  // for the boxes and buttons.
  bool DroppedDuringRun(const QObject* watched, const QEvent* event) const;
  // A click gives the focus before the window's filter sees it, so during a run the
  // controls take none.
  void SetControlsTakeFocus(bool take);

  QLabel* lblSource;
  QLineEdit* txtSource;
  QPushButton* cmdSource;
  QLabel* lblTarget;
  QLineEdit* txtTarget;
  QLabel* lblStyle;
  QLineEdit* txtStyle;
  QPushButton* cmdConvert;
  platform::StatusBar* stbMain;
  std::unique_ptr<platform::OpenFileDialog> dlgMain;
  QMenu* mnuFile;
  QAction* mnuFileExit;

  WindowServices services_;
  QWidget* client_;
  // Declared last, so that it is joined before the services that the run calls go.
  std::jthread conversion_;
};
