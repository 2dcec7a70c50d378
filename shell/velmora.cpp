// velmora: the desktop program. Start-up loads the word lists and checks the stylesheet
// before any window exists; a failure there is shown in one box and ends the program.
#include <QApplication>
#include <string>

#include "platform/Error.h"
#include "platform/qt/MsgBox.h"
#include "shell/frmVELMORA.h"
#include "shell/modMain.h"

namespace {

constexpr int kStartUpFailedStatus = 1;

std::string StartUpFailureText(const platform::Error& error) {
  std::string text = "Error " + std::to_string(error.Number()) + ": " + error.Description();
  if (!error.Source().empty()) text += "\n" + error.Source();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    platform::QtMsgBox(nullptr).Show("VELMORA", StartUpFailureText(error));
    return kStartUpFailedStatus;
  }
  // Lives until the program ends: through ExitProgram, or when the window is closed.
  frmVELMORA window;
  window.show();
  return application.exec();
}
