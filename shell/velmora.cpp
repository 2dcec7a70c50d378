// velmora: the desktop program. Start-up loads the word lists and checks the stylesheet
// before any window exists; a failure there is shown in one box and ends the program. The
// window is the form over the system's view: Windows' own controls there, Qt's elsewhere.
//   velmora [SCENE]   the window; with SCENE, that scene in its source box
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/ProgramMain.h"
#include "shell/frmVELMORA.h"
#include "shell/modMain.h"

#ifdef _WIN32
#include "platform/win32/Win32WindowView.h"
using SystemWindowView = platform::Win32WindowView;
using SystemMsgBox = platform::Win32MsgBox;
// Windows' own controls need no application object.
struct SystemApplication {
  SystemApplication(int&, char**) {}
};
#else
#include <QApplication>

#include "platform/qt/QtMsgBox.h"
#include "platform/qt/QtWindowView.h"
using SystemWindowView = platform::QtWindowView;
using SystemMsgBox = platform::QtMsgBox;
using SystemApplication = QApplication;  // takes Qt's own options out of argv
#endif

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

bool AsksHelpOrVersion(const std::vector<std::string>& args) {
  return args.size() == 1 && (args[0] == "--help" || args[0] == "--version");
}

int AnswerHelpOrVersion(const std::vector<std::string>& args) {
  std::cout << (args[0] == "--help" ? kUsage : "velmora " VELMORA_VERSION "\n");
  return 0;
}

bool WrongCommandLine(const std::vector<std::string>& args) {
  return args.size() > 1 || (args.size() == 1 && args[0].starts_with('-'));
}

int RunWindow(const std::vector<std::string>& args) {
  if (WrongCommandLine(args)) {
    std::cerr << "velmora: unknown arguments\n" << kUsage;
    return kWrongCommandLineStatus;
  }
  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    SystemMsgBox(nullptr).Show("VELMORA", StartUpFailureText(error));
    return kStartUpFailedStatus;
  }
  // Live until the program ends: through ExitProgram, or when the window is closed.
  SystemWindowView view;
  frmVELMORA window(view);
  if (args.size() == 1) window.OpenScene(args[0]);
  view.Show();
  return view.Run();
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  // Answered before the window's system starts, so that they need no display.
  if (const auto args = platform::ProgramArguments(argc, argv); AsksHelpOrVersion(args)) {
    return AnswerHelpOrVersion(args);
  }
  SystemApplication application(argc, argv);
  return RunWindow(platform::ProgramArguments(argc, argv));
}
