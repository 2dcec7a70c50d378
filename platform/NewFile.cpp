/*
 * Answers false for a name already taken, otherwise writes through a TextOutputFile.
 */
#include "platform/NewFile.h"

#include <filesystem>
#include <system_error>

#include "platform/Path.h"
#include "platform/TextOutputFile.h"

namespace platform {

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  std::error_code error;
  // The link itself is examined, not its target, so a dangling link counts as taken.
  if (std::filesystem::symlink_status(PathOf(path), error).type() !=
      std::filesystem::file_type::not_found) {
    return false;
  }
  TextOutputFile file(path, TextOutputFile::NewName{});
  file.Write(bytes);
  return file.CommitIfNameFree();
}

}  // namespace platform
