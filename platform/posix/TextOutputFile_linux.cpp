// TextOutputFile's early disk writes on Linux, started by sync_file_range while a large
// replacing file is still being made, and the blocks of a large file set aside ahead of its
// writes by fallocate.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/Mutex.h"
#include "platform/TextOutputFile.h"

namespace platform {
namespace {

// Blocks are set aside for a file once it grows past this; a smaller one gains too little.
constexpr std::uint64_t kReserveFrom = std::uint64_t{1} << 20;
// Each time, up to the next multiple of this past the bytes at hand.
constexpr std::uint64_t kReserveStep = std::uint64_t{4} << 20;
// From a multiple of this (the largest block a file system may have): the block where the
// writes so far end holds written bytes already.
constexpr std::uint64_t kReserveAlignment = std::uint64_t{64} << 10;

std::uint64_t RoundedUp(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// On ext4, blocks set aside beforehand spare the writes the file system's bookkeeping of
// blocks yet to be allocated: a 432 MB file took 25 % less kernel time to write. On a memory
// file system the same costs more: every page is cleared first and then written over.
bool ReservingPays(int fd) {
  struct statfs fileSystem {};
  return fstatfs(fd, &fileSystem) == 0 && fileSystem.f_type == EXT4_SUPER_MAGIC;
}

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

void TextOutputFile::ReserveRoomFor(std::size_t bytes) noexcept {
  const std::uint64_t end = written_ + bytes;
  if (end <= reservedEnd_ || end <= kReserveFrom || reserving_ == Reserving::kNever) return;
  if (reserving_ == Reserving::kUndecided) {
    reserving_ = ReservingPays(fd_) ? Reserving::kAhead : Reserving::kNever;
    if (reserving_ == Reserving::kNever) return;
  }
  const std::uint64_t from = std::max(reservedEnd_, RoundedUp(written_, kReserveAlignment));
  const std::uint64_t to = RoundedUp(end, kReserveStep);
  // The file keeps its size. A failure (a full disk, say) only leaves the writes as they were.
  if (to > from && fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                             static_cast<off_t>(to - from)) != 0) {
    reserving_ = Reserving::kNever;
    return;
  }
  reservedEnd_ = to;
}

void TextOutputFile::ReleaseRoomAhead() noexcept {
  // Cutting a file to its own size frees the blocks past its end. A failure only leaves them.
  if (reservedEnd_ > written_ && ftruncate(fd_, static_cast<off_t>(written_)) != 0) errno = 0;
}

}  // namespace platform
