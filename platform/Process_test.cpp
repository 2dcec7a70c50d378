#include "platform/Process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

// Points standard error at `fd` for the lifetime of the object.
class StandardErrorTo {
 public:
  explicit StandardErrorTo(int fd) : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fd, STDERR_FILENO);
  }
  StandardErrorTo(const StandardErrorTo&) = delete;
  StandardErrorTo& operator=(const StandardErrorTo&) = delete;
  ~StandardErrorTo() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(StandardErrorIsTerminal, OnlyATerminalCounts) {
  testsupport::TempFolder folder;
  // The null device is a character device as a terminal is, one that Windows' C library
  // even takes for a terminal.
#ifdef _WIN32
  const std::string nullDevice = "NUL";
#else
  const std::string nullDevice = "/dev/null";
#endif
  for (const std::string& none : {folder.File("err.txt"), nullDevice}) {
    SCOPED_TRACE(none);
    const int file = open(none.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    {
      StandardErrorTo redirected(file);
      EXPECT_FALSE(platform::StandardErrorIsTerminal());
      EXPECT_FALSE(platform::LineErasingEscape().Works());
    }
    close(file);
  }

#ifndef _WIN32
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminals here";
  }
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  {
    StandardErrorTo redirected(terminal);
    EXPECT_TRUE(platform::StandardErrorIsTerminal());
    EXPECT_TRUE(platform::LineErasingEscape().Works());
  }
  close(terminal);
  close(master);
#endif
}

}  // namespace
