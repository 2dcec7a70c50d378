// velmora-convert: converts scene files to highlighted pages from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "shell/ConvertCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = shell::RunConvertCommand(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
