// TextOutputFile's system calls on POSIX systems: the unnamed file where Linux has one, the
// mode and owner of the complete file, and its name given by a link or a rename.
#include "platform/TextOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Error.h"
#include "platform/FileWritingSystem.h"

namespace platform {
namespace {

// Readable and writable by the owner alone: what the file is while it is written.
constexpr unsigned kPrivateMode = 0600;
// What a new file is given before the umask takes its part.
constexpr unsigned kNewFileMode = 0666;
// The most one write() hands the system, each piece ending where the file's size is a
// multiple of it. A larger piece lets Linux take it into the page cache in folios of up to
// 2 MB, and on the virtual machines we measure on, free memory in blocks that large is often
// memory the host has taken back, whose every page then costs a trip to the host when first
// touched: a 4 GB page took 13 to 35 s of kernel time in pieces of 0.5 to 5 MB, 1.1 to 1.4 s
// in pieces of this size.
constexpr std::uint64_t kWritePiece = std::uint64_t{128} << 10;

bool NamedTemporaryFilesAsked() {
  const char* setting = std::getenv(kNamedTemporaryFilesSetting);
  return setting && *setting;
}

// The process's umask as the process table shows it, which leaves it untouched.
std::optional<unsigned> UmaskShown() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Umask:")) continue;
    unsigned mask = 0;
    std::istringstream(line.substr(6)) >> std::oct >> mask;
    return mask;
  }
  return std::nullopt;
}

// The mode bits the umask leaves of a new file's. Without the process table the umask can
// only be read by setting it, for a moment in which another thread could create a file.
unsigned ModeForNewFile() {
  std::optional<unsigned> mask = UmaskShown();
  if (!mask) {
    mask = umask(0);
    umask(static_cast<mode_t>(*mask));
  }
  return kNewFileMode & ~*mask;
}

// An unnamed file is named through its entry in /proc, which a system may lack.
bool UnnamedFilesCanBeNamed() { return access("/proc/self/fd", X_OK) == 0; }

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// True for the answers of a system or file system that cannot make unnamed files.
bool UnnamedFilesRefused(int errnoValue) {
  return errnoValue == EOPNOTSUPP || errnoValue == EISDIR || errnoValue == EINVAL;
}

// Gives the unnamed file open as `fd` the name `name`, unless that name is taken: a link
// there is never followed.
bool LinkUnnamed(int& fd, const std::string& name) {
  return linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the named file `from` the name `to` instead, unless that name is taken (a link
// there is never followed): 0, or the errno value of a failure, EEXIST for a taken name. A
// file system without hard links has it renamed, the name having been free a moment ago;
// such a file system holds no symbolic links either.
int MoveUnlessTaken(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Here a device is a file of its folder, which its status shows.
bool os::NamesDevice(const std::filesystem::path&) { return false; }

bool os::LetsWrite(const std::filesystem::path& path) { return access(path.c_str(), W_OK) == 0; }

// The rule of the kernel's fs.protected_symlinks, which cannot help a program that follows
// the links itself.
bool os::MayFollowLink(const std::filesystem::path& link, const std::filesystem::path& folder,
                       const std::string& givenPath) {
  struct stat linkStatus {};
  struct stat folderStatus {};
  if (lstat(link.c_str(), &linkStatus) != 0 || stat(folder.c_str(), &folderStatus) != 0) {
    RaiseSystemError(errno, givenPath);
  }
  const bool shared = (folderStatus.st_mode & S_ISVTX) && (folderStatus.st_mode & S_IWOTH);
  return !shared || linkStatus.st_uid == folderStatus.st_uid || linkStatus.st_uid == geteuid();
}

os::TargetStatus os::StatusOf(const std::filesystem::path& target, const std::string& givenPath) {
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) RaiseSystemError(errno, givenPath);
  return {static_cast<unsigned>(status.st_mode & 07777),
          status.st_uid,
          status.st_gid,
          {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
}

bool os::CreatePrivateFile(int& fd, const std::string& name) {
  fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
  return fd >= 0;
}

std::ptrdiff_t os::WriteSome(int fd, std::string_view bytes, std::uint64_t offset) {
  const auto piece = static_cast<std::size_t>(
      std::min<std::uint64_t>(bytes.size(), kWritePiece - offset % kWritePiece));
  for (;;) {
    const ssize_t written = write(fd, bytes.data(), piece);
    if (written >= 0 || errno != EINTR) return written;
  }
}

int os::CloseFile(int fd) noexcept { return close(fd); }

bool TextOutputFile::OpenUnnamedTemporary(const std::filesystem::path& folder) {
  if (NamedTemporaryFilesAsked() || !UnnamedFilesCanBeNamed()) return false;
  fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateMode);
  if (fd_ >= 0) return true;
  if (!UnnamedFilesRefused(errno)) RaiseSystemError(errno, targetPath_);
  return false;
}

void TextOutputFile::GiveFinalMode() {
  if (replaced_) {
    // Only root may give a file away; anyone else may keep a group they belong to, and
    // otherwise keeps the file as it is. The owner goes first, as a change of owner clears
    // the set-ID bits that the mode then restores.
    if (fchown(fd_, replaced_->owner, replaced_->group) != 0) errno = 0;
  }
  if (fchmod(fd_, replaced_ ? replaced_->mode : ModeForNewFile()) != 0) Discard(errno);
}

bool TextOutputFile::MoveToTarget() {
  if (!replaced_ && tempPath_.empty()) {
    // A new target is given its name directly; it is complete from its first moment.
    if (LinkUnnamed(fd_, resolvedPath_)) return true;
    if (errno != EEXIST) Discard(errno);
    if (newName_) return false;
  }
  if (newName_) {
    const int failure = MoveUnlessTaken(tempPath_, resolvedPath_);
    if (failure != 0 && failure != EEXIST) Discard(failure);
    return failure == 0;
  }
  // An existing target is replaced in one step: a name of its own first, then that name moved.
  if (tempPath_.empty()) {
    if (int failure = TakeTemporaryName(LinkUnnamed)) Discard(failure);
  }
  if (rename(tempPath_.c_str(), resolvedPath_.c_str()) != 0) Discard(errno);
  return true;
}

}  // namespace platform
