/*
 * Passes Windows' UTF-16 arguments on to ProgramMain as UTF-8.
 */
#include "platform/ProgramMain.h"

#include <string>
#include <vector>

#include "platform/CommandLine.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
  std::vector<char*> utf8Argv;
  // These pointers reach into args, which must outlive the call unresized.
  for (std::string& arg : args) utf8Argv.push_back(arg.data());
  utf8Argv.push_back(nullptr);  // as main's own argv ends
  return ProgramMain(argc, utf8Argv.data());
}
