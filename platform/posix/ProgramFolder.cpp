#include "platform/ProgramFolder.h"

#include <cerrno>  // program_invocation_name
#include <filesystem>
#include <system_error>

#include "platform/Path.h"

namespace platform {

std::string ExecutablePath() {
  // Without the process table (/proc not mounted) the system cannot tell.
  std::error_code error;
  std::string path = Utf8Of(std::filesystem::read_symlink("/proc/self/exe", error));
  return error ? std::string() : path;
}

std::string ProgramNameAsStarted() { return program_invocation_name; }

}  // namespace platform
