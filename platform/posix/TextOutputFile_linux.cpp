// TextOutputFile's early disk writes on Linux, started by sync_file_range while a large
// replacing file is still being made.
#include <fcntl.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/TextOutputFile.h"

namespace platform {
namespace {

// Written bytes whose disk writes are started together, on a file grown past them.
constexpr std::uint64_t kWritebackStep = 8 << 20;

}  // namespace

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
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    asked_.notify_one();
    thread_.join();
  }

  // The file's first `end` bytes are written and may go to the disk.
  void WrittenUpTo(std::uint64_t end) {
    {
      std::lock_guard lock(mutex_);
      end_ = end;
    }
    asked_.notify_one();
  }

 private:
  void StartWrites() {
    std::uint64_t started = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      asked_.wait(lock, [&] { return stopping_ || end_ > started; });
      if (stopping_) return;
      const std::uint64_t end = end_;
      lock.unlock();
      // A failure only leaves these writes to the system's own time.
      sync_file_range(fd_, static_cast<off_t>(started), static_cast<off_t>(end - started),
                      SYNC_FILE_RANGE_WRITE);
      started = end;
      lock.lock();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::uint64_t end_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything above is in place
};

void TextOutputFile::EndWriteback::operator()(EarlyWriteback* writeback) const noexcept {
  delete writeback;
}

void TextOutputFile::StartWritebackOfWritten(std::size_t newlyWritten) {
  written_ += newlyWritten;
  // Only a rename over an existing file has it written out first; a new one is named as it is.
  if (!replaced_ || written_ - writebackAsked_ < kWritebackStep) return;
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
