// velmora: the desktop program. Start-up loads the word lists and checks the stylesheet
// before any window exists; a failure there is shown in one box and ends the program. The
// window is the form over the system's view: Windows' own controls there, Qt's elsewhere.
// The help, the version and a wrong command line go to the standard streams, or on Windows,
// where the program has none, in a box.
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
constexpr const char* kBoxTitle = "VELMORA";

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
  return args.size() == 1 &&
         (args[0] == "--help" || args[0] == platform::kSystemHelpOption || args[0] == "--version");
}

// Shows `text` on `stream`, or in a box where the program has no standard streams that a
// person sees; answers `status`.
int ShowText(std::ostream& stream, std::string_view text, int status) {
  if (platform::kWindowProgramsHaveStandardStreams) {
    stream << text;
  } else {
    SystemMsgBox(nullptr).Show(kBoxTitle,
                               std::string(text.substr(0, text.find_last_not_of('\n') + 1)));
  }
  return status;
}

int AnswerHelpOrVersion(const std::vector<std::string>& args) {
  return ShowText(std::cout, args[0] == "--version" ? "velmora " VELMORA_VERSION "\n" : kUsage, 0);
}

bool WrongCommandLine(const std::vector<std::string>& args) {
  return args.size() > 1 || (args.size() == 1 && args[0].starts_with('-'));
}

int RunWindow(const std::vector<std::string>& args) {
  if (WrongCommandLine(args)) {
    return ShowText(std::cerr, "velmora: unknown arguments\n" + std::string(kUsage),
                    kWrongCommandLineStatus);
  }
  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    SystemMsgBox(nullptr).Show(kBoxTitle, StartUpFailureText(error));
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
