// velmora-convert: converts scene files to highlighted pages from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/ProgramMain.h"
#include "shell/ConvertCommand.h"

int ProgramMain(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  // Comes before the command runs, so it covers everything the command prints.
  platform::WriteStandardStreamsUnchanged();
  // A named local, so it lives until the run is over.
  const platform::LineErasingEscape escape;
  // Gives 0 on success, 1 when a scene or output fails, 2 for a wrong command line.
  int status = shell::RunConvertCommand(
      args, std::cout, std::cerr,
      {.isTerminal = platform::StandardErrorIsTerminal(), .erasesWithEscape = escape.Works()});
  std::cout.flush();
  return status;
}
