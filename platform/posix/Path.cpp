// Files opened by their names as the system takes them: UTF-8 text is already one.
#include "platform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

std::filesystem::path PathOf(std::string_view utf8) { return LexicalPathOf(utf8); }

std::string Utf8Of(const std::filesystem::path& path) { return path.native(); }

// The system opens a name as it is written.
std::string ResolvedNameOf(std::string_view path) { return std::string(path); }

std::FILE* OpenForReading(std::string_view utf8Path) {
  return std::fopen(std::string(utf8Path).c_str(), "rb");
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<OpenFileStatus> StatusOfOpenFile(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return std::nullopt;
  return OpenFileStatus{S_ISREG(status.st_mode), S_ISDIR(status.st_mode),
                        static_cast<std::uint64_t>(status.st_size),
                        FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                     static_cast<std::uint64_t>(status.st_ino)}};
}

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

std::string ComparablePath(std::string_view utf8Path) { return std::string(utf8Path); }

bool FolderTakesNewFiles(std::string_view utf8Path) {
  return access(std::string(utf8Path).c_str(), W_OK | X_OK) == 0;
}

// Here a device is an entry of its folder, which its status shows.
std::filesystem::file_status FileStatusOf(const std::filesystem::path& path,
                                          std::error_code& error) {
  return std::filesystem::status(path, error);
}

}  // namespace platform
