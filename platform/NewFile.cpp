#include "platform/NewFile.h"

#include <filesystem>

#include "platform/FileWritingSystem.h"
#include "platform/Path.h"
#include "platform/TextOutputFile.h"

namespace platform {
namespace {

// A name beside `path` that no other process uses: the complete file waits there.
std::string PrivateNameBeside(const std::string& path) {
  const std::filesystem::path target = PathOf(path);
  std::string name = Utf8Of(target.filename());
  name.append(".new-").append(std::to_string(os::ProcessNumber()));
  return Utf8Of(target.parent_path() / PathOf(name.insert(0, 1, '.')));
}

}  // namespace

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  std::error_code error;
  if (std::filesystem::symlink_status(PathOf(path), error).type() !=
      std::filesystem::file_type::not_found) {
    return false;
  }
  const std::string privateName = PrivateNameBeside(path);
  TextOutputFile file(privateName);
  file.Write(bytes);
  file.Commit();
  return os::MoveUnlessTaken(privateName, path);
}

}  // namespace platform
