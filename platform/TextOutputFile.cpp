#include "platform/TextOutputFile.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "platform/Error.h"
#include "platform/TextCodec.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkSize = 1 << 20;
// How much newly written data the background sync lets pile up before it hands it to the
// disk; smaller files are synced on Commit alone and never start a thread.
constexpr std::uint64_t kSyncStep = 8 << 20;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;
constexpr std::string_view kLineEnd = "\r\n";

// The file a path ends in once every symbolic link of its last component is followed;
// a dangling link yields the path it points to, so writing creates that file.
fs::path ResolveLinks(const std::string& givenPath) {
  fs::path path(givenPath);
  for (int hops = 0;; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    if (hops == kMaxLinkHops) RaiseSystemError(ELOOP, givenPath);
    fs::path next = fs::read_symlink(path, error);
    if (error) RaiseSystemError(error, givenPath);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// The folder a path names a file in; "." for a bare name.
fs::path FolderOf(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// A file with no write bit at all is read-only to the program, whoever runs it.
bool MayWrite(const fs::path& path, fs::perms permissions) {
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((permissions & kAnyWrite) == fs::perms::none) return false;
#ifndef _WIN32
  if (access(path.c_str(), W_OK) != 0) return false;
#endif
  return true;
}

// Raises the error for a target that cannot be replaced; answers the permissions an
// existing target has, to be kept, or nothing for a new file.
std::optional<fs::perms> CheckTarget(const fs::path& target, const std::string& givenPath) {
  if (target.filename().empty()) Raise(ErrorNumber::PathFileAccessError, givenPath);
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (status.type() != fs::file_type::not_found) {
    if (error) RaiseSystemError(error, givenPath);
    // Replacing a device or a pipe by a plain file would be no write to it at all.
    if (!fs::is_regular_file(status)) Raise(ErrorNumber::PathFileAccessError, givenPath);
    if (!MayWrite(target, status.permissions())) {
      Raise(ErrorNumber::PermissionDenied, givenPath);
    }
    return status.permissions();
  }
  fs::file_status folderStatus = fs::status(FolderOf(target), error);
  if (folderStatus.type() == fs::file_type::not_found ||
      (!error && !fs::is_directory(folderStatus))) {
    Raise(ErrorNumber::PathNotFound, givenPath);
  }
  if (error) RaiseSystemError(error, givenPath);
  return std::nullopt;
}

// A hidden name beside `target` that no other writer picks by chance. It does not repeat
// the target's name, which may already be as long as a name can be.
fs::path TemporaryNameBeside(const fs::path& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  std::string name = ".velmora-";
  constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint64_t value = generator(), i = 0; i < 16; ++i, value >>= 4) {
    name += kDigits[value & 0xF];
  }
  name += ".tmp";
  return target.parent_path() / name;
}

// Makes a rename in the folder of `path` durable. The content is already on disk, so a
// failure here loses nothing the caller could act on.
void SyncFolderOf(const fs::path& path) {
#ifndef _WIN32
  int descriptor = open(FolderOf(path).c_str(), O_RDONLY);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
#else
  (void)path;
#endif
}

}  // namespace

#ifndef _WIN32
// A thread that syncs the file each time another step of data has been written, so that
// the fsync on Commit finds little left to wait for. On Linux a write-back error is
// reported to one sync call only, so the first one it meets is kept for Commit.
class TextOutputFile::BackgroundSync {
 public:
  explicit BackgroundSync(int descriptor) : descriptor_(descriptor) {
    try {
      thread_ = std::thread(&BackgroundSync::Run, this);
    } catch (const std::system_error&) {
      // No thread to be had: Commit's own fsync does all the work, as for a small file.
    }
  }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync() { Stop(); }

  // Tells the thread how many bytes the file holds now.
  void Written(std::uint64_t total) {
    std::lock_guard lock(mutex_);
    written_ = total;
    if (written_ - synced_ >= kSyncStep) wakeUp_.notify_one();
  }

  // Ends the thread once a sync under way is done; answers the errno of the first failed
  // sync, or 0.
  int Stop() noexcept {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wakeUp_.notify_one();
    if (thread_.joinable()) thread_.join();
    return firstError_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wakeUp_.wait(lock, [this] { return stopping_ || written_ - synced_ >= kSyncStep; });
      if (stopping_) return;
      const std::uint64_t target = written_;
      lock.unlock();
      const int failure = fdatasync(descriptor_) == 0 ? 0 : errno;
      lock.lock();
      synced_ = target;
      // An interrupted sync is only a sync not done yet; Commit's fsync still does it.
      if (failure != 0 && failure != EINTR) {
        firstError_ = failure;
        return;
      }
    }
  }

  const int descriptor_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::uint64_t written_ = 0;
  std::uint64_t synced_ = 0;
  bool stopping_ = false;
  int firstError_ = 0;
  std::thread thread_;
};
#else
// Windows writes the file out on Commit alone.
class TextOutputFile::BackgroundSync {};
#endif

TextOutputFile::TextOutputFile(std::string targetPath) : targetPath_(std::move(targetPath)) {
  // A NUL would cut the name short, and another file would be replaced.
  if (targetPath_.empty() || targetPath_.find('\0') != std::string::npos) {
    Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  }
  fs::path resolved = ResolveLinks(targetPath_);
  std::optional<fs::perms> keptPermissions = CheckTarget(resolved, targetPath_);
  resolvedPath_ = resolved.string();

  for (int attempt = 0;; ++attempt) {
    tempPath_ = TemporaryNameBeside(resolved).string();
    errno = 0;
    file_ = std::fopen(tempPath_.c_str(), "wbx");  // exclusive: never an existing file
    if (file_) break;
    int failure = errno;
    tempPath_.clear();
    if (failure != EEXIST || attempt == kMaxNameAttempts) RaiseSystemError(failure, targetPath_);
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // the buffer below already writes in large chunks
  if (keptPermissions) {
    std::error_code error;
    fs::permissions(tempPath_, *keptPermissions & fs::perms::mask, error);
    if (error) {
      CloseAndRemoveTemporary();
      RaiseSystemError(error, targetPath_);
    }
  }
  buffer_.reserve(kChunkSize + kLineEnd.size());
}

TextOutputFile::~TextOutputFile() {
  if (!committed_) CloseAndRemoveTemporary();
}

void TextOutputFile::WriteLine(std::string_view windows1252) {
  LineBuffer().append(windows1252);
  EndLine();
}

std::string& TextOutputFile::LineBuffer() {
  if (!file_) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  return buffer_;
}

void TextOutputFile::EndLine() {
  LineBuffer().append(kLineEnd);
  if (buffer_.size() >= kChunkSize) FlushBuffer();
}

void TextOutputFile::Commit() {
  if (committed_) return;
  if (!file_) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  FlushBuffer();
  errno = 0;
  if (std::fflush(file_) != 0) Discard(errno);
  // What the background sync saw failing would not be reported again by the fsync below.
  if (int failure = StopBackgroundSync(); failure != 0) Discard(failure);
#ifndef _WIN32
  if (fsync(fileno(file_)) != 0) Discard(errno);
#endif
  std::FILE* file = std::exchange(file_, nullptr);
  errno = 0;
  if (std::fclose(file) != 0) Discard(errno);
  std::error_code error;
  fs::rename(tempPath_, resolvedPath_, error);
  if (error) {
    CloseAndRemoveTemporary();
    RaiseSystemError(error, targetPath_);
  }
  committed_ = true;
  SyncFolderOf(resolvedPath_);
}

void TextOutputFile::FlushBuffer() {
  if (buffer_.empty()) return;
  errno = 0;
  std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  if (written != buffer_.size()) Discard(errno != 0 ? errno : EIO);
  written_ += written;
  buffer_.clear();
  SyncWrittenInBackground();
}

void TextOutputFile::SyncWrittenInBackground() {
#ifndef _WIN32
  if (!syncer_) {
    if (written_ < kSyncStep) return;
    syncer_ = std::make_unique<BackgroundSync>(fileno(file_));
  }
  syncer_->Written(written_);
#endif
}

int TextOutputFile::StopBackgroundSync() noexcept {
#ifndef _WIN32
  if (!syncer_) return 0;
  const int failure = syncer_->Stop();
  syncer_.reset();
  return failure;
#else
  return 0;
#endif
}

void TextOutputFile::Discard(int errnoValue) {
  CloseAndRemoveTemporary();
  RaiseSystemError(errnoValue, targetPath_);
}

void TextOutputFile::CloseAndRemoveTemporary() noexcept {
  StopBackgroundSync();  // the thread may be using the descriptor
  if (file_) std::fclose(std::exchange(file_, nullptr));
  if (tempPath_.empty()) return;
  std::error_code error;
  fs::remove(tempPath_, error);
  tempPath_.clear();
}

void WriteTextFile(const std::string& path, const std::vector<std::string_view>& lines) {
  TextOutputFile file(path);
  std::string encoded;
  for (std::string_view line : lines) {
    encoded.clear();
    for (std::size_t pos = 0; pos < line.size();) {
      auto byte = EncodeWindows1252(NextCodePoint(line, pos));
      if (!byte) Raise(ErrorNumber::InvalidProcedureCall, path);
      encoded.push_back(static_cast<char>(*byte));
    }
    file.WriteLine(encoded);
  }
  file.Commit();
}

}  // namespace platform
