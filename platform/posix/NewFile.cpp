// WriteNewFile's system calls on POSIX systems: a hard link, which refuses a name that exists.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Error.h"
#include "platform/FileWritingSystem.h"

namespace platform {

unsigned long os::ProcessNumber() { return static_cast<unsigned long>(getpid()); }

bool os::MoveUnlessTaken(const std::string& from, const std::string& to) {
  // A hard link, unlike a rename, refuses a name that exists.
  int linked = link(from.c_str(), to.c_str());
  int linkError = errno;
  if (linked != 0 && (linkError == EPERM || linkError == EOPNOTSUPP)) {
    // A file system without hard links: the name was free a moment ago, so a rename.
    linked = std::rename(from.c_str(), to.c_str());
    linkError = errno;
  }
  unlink(from.c_str());
  if (linked == 0) return true;
  if (linkError == EEXIST) return false;
  RaiseSystemError(linkError, to);
}

}  // namespace platform
