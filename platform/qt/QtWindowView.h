// The program's window on Qt: the menu, the labels, boxes, buttons and status bar at their
// places in a fixed window centred on the screen, passing what a person does to the form
// (platform/WindowView.h). The controls carry their names as object names (txtSource,
// cmdConvert, stbMain, mnuFile, mnuFileExit, ...), by which tests find them.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "platform/MsgBox.h"
#include "platform/OpenFileDialog.h"
#include "platform/WindowView.h"
#include "platform/qt/StatusBar.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;

namespace platform {

class QtWindowView : public QMainWindow, public WindowView {
 public:
  // Left empty, the view makes the dialog and the box that a person sees; tests give doubles.
  explicit QtWindowView(std::unique_ptr<OpenFileDialog> dialog = {},
                        std::unique_ptr<MsgBox> messageBox = {});

  void SetEvents(WindowEvents& events) override { events_ = &events; }
  std::string Text(Box box) const override;
  void SetText(Box box, const std::string& text) override;
  void SetConvertEnabled(bool enabled) override;
  void SetPanelText(int position, const std::string& text) override;
  OpenFileDialog& Dialog() override { return *dlgMain; }
  void ShowMessage(const std::string& title, const std::string& text) override;
  void FocusSource() override;
  void SetBusy(bool busy) override;
  void Post(std::function<void()> task) override;

  void Show() { show(); }
  // Answers the window's events until the program ends; its exit status.
  static int Run();

 protected:
  // Key preview: sees every key typed into the window's controls before they do; while busy
  // it also drops the input meant for them.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls(double scale);
  void CentreOnScreen();
  QLineEdit* BoxOf(Box box) const;
  // Whether `event` is a person's input that a busy window drops: keys, clicks and the like
  // meant for the boxes and buttons.
  bool DroppedWhileBusy(const QObject* watched, const QEvent* event) const;
  // The file that a drag carries, where it carries one file of this machine, or "".
  static std::string DraggedFile(const QMimeData* data);

  QLabel* lblSource;
  QLineEdit* txtSource;
  QPushButton* cmdSource;
  QLabel* lblTarget;
  QLineEdit* txtTarget;
  QLabel* lblStyle;
  QLineEdit* txtStyle;
  QPushButton* cmdConvert;
  StatusBar* stbMain;
  std::unique_ptr<OpenFileDialog> dlgMain;
  std::unique_ptr<MsgBox> messageBox_;
  QMenu* mnuFile;
  QAction* mnuFileExit;

  QWidget* client_;
  WindowEvents* events_ = nullptr;
  bool busy_ = false;
};

}  // namespace platform
