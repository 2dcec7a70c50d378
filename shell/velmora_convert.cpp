// velmora-convert: converts scene files to highlighted pages from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "shell/ConvertCommand.h"

namespace {

int Run(const std::vector<std::string>& args) {
  platform::WriteStandardStreamsUnchanged();
  int status = shell::RunConvertCommand(args, std::cout, std::cerr,
                                        {.isTerminal = platform::StandardErrorIsTerminal()});
  std::cout.flush();
  return status;
}

}  // namespace

// On Windows the arguments come as UTF-16 (built with -municode), so no name is lost to a
// code page.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Run(platform::ProgramArguments(argc, argv)); }
#else
int main(int argc, char** argv) { return Run(platform::ProgramArguments(argc, argv)); }
#endif
