// velmora: the desktop program. Start-up loads the word lists and checks the stylesheet
// before any window exists; a failure there is shown in one box and ends the program.
//   velmora [SCENE]   the window; with SCENE, that scene in its source box
#include <QApplication>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/Error.h"
#include "platform/qt/MsgBox.h"
#include "shell/frmVELMORA.h"
#include "shell/modMain.h"

namespace {

constexpr int kStartUpFailedStatus = 1;
constexpr int kWrongCommandLineStatus = 2;

constexpr std::string_view kUsage =
    "Usage: velmora [SCENE]\n"
    "Opens the window that converts a POV-Ray scene into a highlighted XHTML page; with\n"
    "SCENE, the window starts with that scene in its source box.\n"
    "\n"
    "  --version  show the version\n"
    "  --help     show this text\n";

std::string StartUpFailureText(const platform::Error& error) {
  std::string text = "Error " + std::to_string(error.Number()) + ": " + error.Description();
  if (!error.Source().empty()) text += "\n" + error.Source();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts, so that they need no display.
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "--version")) {
    std::cout << (first == "--help" ? kUsage : "velmora " VELMORA_VERSION "\n");
    return 0;
  }
  QApplication application(argc, argv);  // takes Qt's own options out of argv
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::cerr << "velmora: unknown arguments\n" << kUsage;
    return kWrongCommandLineStatus;
  }
  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    platform::QtMsgBox(nullptr).Show("VELMORA", StartUpFailureText(error));
    return kStartUpFailedStatus;
  }
  // Lives until the program ends: through ExitProgram, or when the window is closed.
  frmVELMORA window;
  if (argc == 2) window.OpenScene(argv[1]);
  window.show();
  return application.exec();
}
