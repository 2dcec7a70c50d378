#include "platform/TextOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/PendingFiles.h"
#include "platform/TextCodec.h"
#ifdef __linux__
#include <condition_variable>
#include <mutex>
#include <thread>
#endif
#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#include <windows.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkSize = 1 << 20;
// A text this large is handed to the system as it is: copying it into the buffer first
// would cost more than the call it saves.
constexpr std::size_t kDirectWriteSize = 64 << 10;
// Written bytes whose disk writes are started together, on a file grown past them.
constexpr std::uint64_t kWritebackStep = 8 << 20;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;
// Readable and writable by the owner alone: what the file is while it is written.
constexpr unsigned kPrivateMode = 0600;
// What a new file is given before the umask takes its part.
constexpr unsigned kNewFileMode = 0666;

// The file a path ends in once every symbolic link of its last component is followed;
// a dangling link yields the path it points to, so writing creates that file.
fs::path ResolveLinks(const std::string& givenPath) {
  fs::path path = PathOf(givenPath);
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

// A file with no write bit at all is read-only to the program, whoever runs it. On Windows
// that is the read-only attribute, which is all the write bits say there.
bool MayWrite(const fs::path& path, fs::perms permissions) {
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((permissions & kAnyWrite) == fs::perms::none) return false;
#ifdef _WIN32
  (void)path;
  return true;
#else
  return access(path.c_str(), W_OK) == 0;
#endif
}

#ifdef _WIN32
// The attributes that a file replacing the target takes over from it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Moves `from` over `to` in one step, through to the disk, with the attributes `to` had.
std::error_code MoveOver(const fs::path& from, const fs::path& to) {
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(from.c_str(), (attributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL);
  }
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return std::error_code(ErrnoForWindowsError(GetLastError()), std::generic_category());
}

// A new file at `path` that no other program may open to read or write while it is written,
// though an interruption may remove it (PendingFiles.h), as a C library descriptor; -1 with
// errno set when it cannot be had (EEXIST when the name is taken).
int CreatePrivateFile(const fs::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoForWindowsError(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}
#else
// Elsewhere a device is a file of its folder, which its status shows.
bool IsDevice(const fs::path&) { return false; }
#endif

// An existing target as the system describes it.
struct TargetStatus {
  unsigned mode;
  std::uint32_t owner;
  std::uint32_t group;
  FileIdentity identity;
};

TargetStatus StatusOf(const fs::path& target, const std::string& givenPath) {
#ifndef _WIN32
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) RaiseSystemError(errno, givenPath);
  return {static_cast<unsigned>(status.st_mode & 07777),
          status.st_uid,
          status.st_gid,
          {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
#else
  std::optional<FileIdentity> identity = IdentityOfFile(target);
  if (!identity) RaiseSystemError(ErrnoForWindowsError(GetLastError()), givenPath);
  return {static_cast<unsigned>(fs::status(target).permissions() & fs::perms::mask), 0, 0,
          *identity};
#endif
}

// Raises the error for a target that cannot be replaced; answers what an existing target
// is, or nothing for a new file.
std::optional<TargetStatus> CheckTarget(const fs::path& target, const std::string& givenPath) {
  if (target.filename().empty() || IsDevice(target)) {
    Raise(ErrorNumber::PathFileAccessError, givenPath);
  }
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (status.type() != fs::file_type::not_found) {
    if (error) RaiseSystemError(error, givenPath);
    // Replacing a device or a pipe by a plain file would be no write to it at all.
    if (!fs::is_regular_file(status)) Raise(ErrorNumber::PathFileAccessError, givenPath);
    if (!MayWrite(target, status.permissions())) {
      Raise(ErrorNumber::PermissionDenied, givenPath);
    }
    return StatusOf(target, givenPath);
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
std::string TemporaryNameBeside(const std::string& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  std::string name = ".velmora-";
  constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint64_t value = generator(), i = 0; i < 16; ++i, value >>= 4) {
    name += kDigits[value & 0xF];
  }
  name += ".tmp";
  return Utf8Of(PathOf(target).parent_path() / name);
}

#ifndef _WIN32
// Windows has no unnamed files: there every temporary file is a named one.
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
#endif

}  // namespace

#ifdef __linux__
// Starts the disk writes of a file's written bytes on a thread of its own while the rest is
// still being made. Left to the end, they would all be started inside the rename over the
// existing target, where ext4 first allocates the new file's blocks and writes it out: for a
// page of hundreds of megabytes, a good part of the run, on one thread, after the rest.
// Nothing waits for the disk here either.
class EarlyWriteback {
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
#endif

TextOutputFile::TextOutputFile(std::string targetPath, std::optional<ProtectedFile> protectedFile)
    : targetPath_(std::move(targetPath)) {
  // A NUL would cut the name short, and another file would be replaced.
  if (targetPath_.empty() || targetPath_.find('\0') != std::string::npos) {
    Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  }
  fs::path resolved = ResolveLinks(targetPath_);
  if (std::optional<TargetStatus> existing = CheckTarget(resolved, targetPath_)) {
    if (protectedFile && protectedFile->identity == existing->identity) {
      Raise(ErrorNumber::PathFileAccessError, targetPath_, protectedFile->refusal);
    }
    replaced_ = Replaced{existing->mode, existing->owner, existing->group};
  }
  resolvedPath_ = Utf8Of(resolved);
  OpenTemporary();
  buffer_.reserve(kChunkSize);
}

TextOutputFile::~TextOutputFile() {
  if (!committed_) CloseAndRemoveTemporary();
}

void TextOutputFile::OpenTemporary() {
#ifndef _WIN32
  if (!NamedTemporaryFilesAsked() && UnnamedFilesCanBeNamed()) {
    fd_ = open(FolderOf(resolvedPath_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateMode);
    if (fd_ >= 0) return;
    if (!UnnamedFilesRefused(errno)) RaiseSystemError(errno, targetPath_);
  }
#endif
  for (int attempt = 0;; ++attempt) {
    std::string name = TemporaryNameBeside(resolvedPath_);
    // Entered before the file exists, so that no moment leaves it unknown to an interruption.
    int ticket = RegisterPendingFile(name);
#ifndef _WIN32
    fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateMode);
#else
    fd_ = CreatePrivateFile(PathOf(name));
#endif
    int failure = errno;
    if (fd_ >= 0) {
      tempPath_ = std::move(name);
      pendingTicket_ = ticket;
      return;
    }
    ForgetPendingFile(ticket);
    if (failure != EEXIST || attempt == kMaxNameAttempts) RaiseSystemError(failure, targetPath_);
  }
}

void TextOutputFile::WriteLine(std::string_view windows1252) {
  Write(windows1252);
  Write(kLineEnd);
}

void TextOutputFile::Write(std::string_view windows1252) {
  if (fd_ < 0) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  if (windows1252.size() >= kDirectWriteSize) {
    FlushBuffer();
    WriteOut(windows1252);
    return;
  }
  if (buffer_.size() + windows1252.size() >= kChunkSize) FlushBuffer();
  buffer_.append(windows1252);
}

void TextOutputFile::Commit() {
  if (committed_) return;
  if (fd_ < 0) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  FlushBuffer();
  StopWriteback();
  GiveFinalMode();
  NameTemporary();
#ifndef _WIN32
  // A local file system reports a failure on write already; the file is named by now.
  close(std::exchange(fd_, -1));
#endif
  committed_ = true;
}

void TextOutputFile::GiveFinalMode() {
#ifndef _WIN32
  if (replaced_) {
    // Only root may give a file away; anyone else may keep a group they belong to, and
    // otherwise keeps the file as it is. The owner goes first, as a change of owner clears
    // the set-ID bits that the mode then restores.
    if (fchown(fd_, replaced_->owner, replaced_->group) != 0) errno = 0;
  }
  if (fchmod(fd_, replaced_ ? replaced_->mode : ModeForNewFile()) != 0) Discard(errno);
#endif
}

void TextOutputFile::NameTemporary() {
#ifndef _WIN32
  if (tempPath_.empty()) {
    const std::string unnamed = ProcPathOf(fd_);
    auto link = [&](const std::string& name) {
      return linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    // A new target is given its name directly; it is complete from its first moment.
    if (!replaced_ && link(resolvedPath_)) return;
    if (!replaced_ && errno != EEXIST) Discard(errno);
    // An existing one is replaced in one step: a name of its own first, then that name moved.
    for (int attempt = 0;; ++attempt) {
      std::string name = TemporaryNameBeside(resolvedPath_);
      pendingTicket_ = RegisterPendingFile(name);
      if (link(name)) {
        tempPath_ = std::move(name);
        break;
      }
      int failure = errno;
      ForgetTemporaryName();
      if (failure != EEXIST || attempt == kMaxNameAttempts) Discard(failure);
    }
  }
  if (rename(tempPath_.c_str(), resolvedPath_.c_str()) != 0) Discard(errno);
#else
  if (_close(std::exchange(fd_, -1)) != 0) Discard(errno);
  if (std::error_code error = MoveOver(PathOf(tempPath_), PathOf(resolvedPath_))) {
    CloseAndRemoveTemporary();
    RaiseSystemError(error, targetPath_);
  }
#endif
  ForgetTemporaryName();
  tempPath_.clear();
}

void TextOutputFile::FlushBuffer() {
  if (buffer_.empty()) return;
  WriteOut(buffer_);
  buffer_.clear();
}

void TextOutputFile::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
#ifndef _WIN32
    ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
#else
    int written = _write(fd_, bytes.data(), static_cast<unsigned>(bytes.size()));
#endif
    if (written < 0) Discard(errno);
    if (written == 0) Discard(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
#ifdef __linux__
    written_ += static_cast<std::uint64_t>(written);
#endif
  }
  StartWritebackOfWritten();
}

void TextOutputFile::StartWritebackOfWritten() {
#ifdef __linux__
  // Only a rename over an existing file has it written out first; a new one is named as it is.
  if (!replaced_ || written_ - writebackAsked_ < kWritebackStep) return;
  // Without a thread the writes are simply started at the rename, as ever.
  try {
    if (!writeback_) writeback_ = std::make_unique<EarlyWriteback>(fd_);
  } catch (const std::system_error&) {
    return;
  }
  writeback_->WrittenUpTo(written_);
  writebackAsked_ = written_;
#endif
}

void TextOutputFile::StopWriteback() noexcept {
#ifdef __linux__
  writeback_.reset();
#endif
}

void TextOutputFile::Discard(int errnoValue) {
  CloseAndRemoveTemporary();
  RaiseSystemError(errnoValue, targetPath_);
}

void TextOutputFile::CloseAndRemoveTemporary() noexcept {
  StopWriteback();
  if (fd_ >= 0) {
#ifndef _WIN32
    close(std::exchange(fd_, -1));
#else
    _close(std::exchange(fd_, -1));
#endif
  }
  if (tempPath_.empty()) return;
  std::error_code error;
  fs::remove(PathOf(tempPath_), error);
  ForgetTemporaryName();
  tempPath_.clear();
}

void TextOutputFile::ForgetTemporaryName() noexcept {
  if (pendingTicket_ >= 0) ForgetPendingFile(std::exchange(pendingTicket_, -1));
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
