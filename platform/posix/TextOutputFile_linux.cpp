// TextOutputFile's early disk writes on Linux, started by sync_file_range while a large
// replacing file is still being made.
#include <fcntl.h>

#include <system_error>
#include <thread>

#include "platform/Mutex.h"
#include "platform/TextOutputFile.h"

namespace platform {

// Starts the disk writes of a file's written bytes on a thread of its own while the rest is
// still being made. Left to the end, they would all be started inside the rename over the
// existing target, where ext4 first allocates the new file's blocks and writes it out: for a
// page of hundreds of megabytes, a good part of the run, on one thread, after the rest.
// Nothing waits for the disk here either.
class TextOutputFile::EarlyWriteback {
 public:
  explicit EarlyWriteback(int fd) : fd_(fd), thread_([this] { StartWrites(); }) {}
  EarlyWriteback(const EarlyWriteback&) = delete;
  EarlyWriteback& operator=(const EarlyWriteback&) = delete;
  ~EarlyWriteback() {
    {
      MutexLock lock(mutex_);
      stopping_ = true;
    }
    asked_.NotifyOne();
    thread_.join();
  }

  // The file's first `end` bytes are written and may go to the disk.
  void WrittenUpTo(std::uint64_t end) {
    {
      MutexLock lock(mutex_);
      end_ = end;
    }
    asked_.NotifyOne();
  }

 private:
  void StartWrites() {
    for (std::uint64_t started = 0;;) {
      const std::uint64_t end = NextEnd(started);
      if (end == started) return;
      // A failure only leaves these writes to the system's own time.
      sync_file_range(fd_, static_cast<off_t>(started), static_cast<off_t>(end - started),
                      SYNC_FILE_RANGE_WRITE);
      started = end;
    }
  }

  // Waits for bytes written past `started` and answers where they end; `started` itself once
  // the file is done with.
  std::uint64_t NextEnd(std::uint64_t started) {
    MutexLock lock(mutex_);
    while (!stopping_ && end_ <= started) asked_.Wait();
    return stopping_ ? started : end_;
  }

  const int fd_;
  Mutex mutex_;
  CondVar asked_{mutex_};
  std::uint64_t end_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;  // last: it starts once everything above is in place
};

void TextOutputFile::EndWriteback::operator()(EarlyWriteback* writeback) const noexcept {
  delete writeback;
}

void TextOutputFile::StartWritebackOfWritten() {
  // Only a rename over an existing file has it written out first; a new one is named as it is.
  if (!replaced_ || written_ - writebackAsked_ < writebackSettings_.step) return;
  // Without a thread the writes are simply started at the rename, as ever.
  try {
    if (!writeback_) writeback_.reset(new EarlyWriteback(fd_));
  } catch (const std::system_error&) {
    return;
  }
  writeback_->WrittenUpTo(written_);
  writebackAsked_ = written_;
}

void TextOutputFile::StopWriteback() noexcept { writeback_.reset(); }

}  // namespace platform
