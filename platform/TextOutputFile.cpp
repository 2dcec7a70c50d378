#include "platform/TextOutputFile.h"

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include "platform/Error.h"
#include "platform/FileWritingSystem.h"
#include "platform/Path.h"
#include "platform/PendingFiles.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkSize = 1 << 20;
// A text this large is handed to the system as it is: copying it into the buffer first
// would cost more than the call it saves.
constexpr std::size_t kDirectWriteSize = 64 << 10;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;

constexpr const char* kForeignLinkRefusal =
    "Target is a link owned by another user in a shared folder";

// The folder a path names a file in; "." for a bare name.
fs::path FolderOf(const fs::path& path) {
  return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// The file a path ends in once every symbolic link of its last component is followed;
// a dangling link yields the path it points to, so writing creates that file. The program
// follows the links itself and names the file at their end, so the system's protection of
// links in shared folders is applied here: another user's link there could point anywhere.
fs::path ResolveLinks(const std::string& givenPath) {
  fs::path path = PathOf(givenPath);
  for (int hops = 0;; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    if (hops == kMaxLinkHops) RaiseSystemError(ELOOP, givenPath);
    if (!os::MayFollowLink(path, FolderOf(path), givenPath)) {
      Raise(ErrorNumber::PermissionDenied, givenPath, kForeignLinkRefusal);
    }
    fs::path next = fs::read_symlink(path, error);
    if (error) RaiseSystemError(error, givenPath);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// A file with no write bit at all is read-only to the program, whoever runs it. On Windows
// that is the read-only attribute, which is all the write bits say there.
bool MayWrite(const fs::path& path, fs::perms permissions) {
  constexpr fs::perms kAnyWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if ((permissions & kAnyWrite) == fs::perms::none) return false;
  return os::LetsWrite(path);
}

// Raises 75 for a path that names no file of its own: a device, or no name at all.
void CheckNamesAFile(const fs::path& target, const std::string& givenPath) {
  if (target.filename().empty() || os::NamesDevice(target)) {
    Raise(ErrorNumber::PathFileAccessError, givenPath);
  }
}

// Raises the error for a folder of a new file that is missing or no folder.
void CheckFolderOf(const fs::path& target, const std::string& givenPath) {
  std::error_code error;
  fs::file_status folderStatus = fs::status(FolderOf(target), error);
  if (folderStatus.type() == fs::file_type::not_found ||
      (!error && !fs::is_directory(folderStatus))) {
    Raise(ErrorNumber::PathNotFound, givenPath);
  }
  if (error) RaiseSystemError(error, givenPath);
}

// Raises the error for a target that cannot be replaced; answers what an existing target
// is, or nothing for a new file.
std::optional<os::TargetStatus> CheckTarget(const fs::path& target, const std::string& givenPath) {
  CheckNamesAFile(target, givenPath);
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (status.type() == fs::file_type::not_found) {
    CheckFolderOf(target, givenPath);
    return std::nullopt;
  }
  if (error) RaiseSystemError(error, givenPath);
  // Replacing a device or a pipe by a plain file would be no write to it at all.
  if (!fs::is_regular_file(status)) Raise(ErrorNumber::PathFileAccessError, givenPath);
  if (!MayWrite(target, status.permissions())) Raise(ErrorNumber::PermissionDenied, givenPath);
  return os::StatusOf(target, givenPath);
}

// A NUL would cut the name short, and another file would be replaced.
void CheckPathText(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    Raise(ErrorNumber::BadFileNameOrNumber, path);
  }
}

// A hidden name beside `target` that no other writer picks by chance. It does not repeat
// the target's name, which may already be as long as a name can be. Each thread draws from a
// generator of its own, as several files may be begun at once.
std::string TemporaryNameBeside(const std::string& target) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string name = ".velmora-";
  constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint64_t value = generator(), i = 0; i < 16; ++i, value >>= 4) {
    name += kDigits[value & 0xF];
  }
  name += ".tmp";
  return JoinPath(FolderOfPath(target), name);
}

}  // namespace

TextOutputFile::TextOutputFile(std::string targetPath, std::optional<ProtectedFile> protectedFile,
                               WritebackSettings writeback)
    : targetPath_(std::move(targetPath)), writebackSettings_(writeback) {
  CheckPathText(targetPath_);
  fs::path resolved = ResolveLinks(targetPath_);
  if (std::optional<os::TargetStatus> existing = CheckTarget(resolved, targetPath_)) {
    if (protectedFile && protectedFile->identity == existing->identity) {
      Raise(ErrorNumber::PathFileAccessError, targetPath_, protectedFile->refusal);
    }
    replaced_ = Replaced{existing->mode, existing->owner, existing->group};
  }
  resolvedPath_ = Utf8Of(resolved);
  OpenTemporary();
  buffer_.reserve(kChunkSize);
}

TextOutputFile::TextOutputFile(std::string targetPath, NewName)
    : targetPath_(std::move(targetPath)), newName_(true) {
  CheckPathText(targetPath_);
  const fs::path target = PathOf(targetPath_);
  CheckNamesAFile(target, targetPath_);
  CheckFolderOf(target, targetPath_);
  resolvedPath_ = targetPath_;
  OpenTemporary();
  buffer_.reserve(kChunkSize);
}

TextOutputFile::~TextOutputFile() {
  if (!committed_) CloseAndRemoveTemporary();
}

void TextOutputFile::OpenTemporary() {
  if (OpenUnnamedTemporary(FolderOf(PathOf(resolvedPath_)))) return;
  if (int failure = TakeTemporaryName(os::CreatePrivateFile)) {
    RaiseSystemError(failure, targetPath_);
  }
}

int TextOutputFile::TakeTemporaryName(NameTaker take) {
  for (int attempt = 0;; ++attempt) {
    std::string name = TemporaryNameBeside(resolvedPath_);
    // Entered before the file has it, so that no moment leaves it unknown to an interruption.
    pendingTicket_ = RegisterPendingFile(name);
    if (take(fd_, name)) {
      tempPath_ = std::move(name);
      return 0;
    }
    int failure = errno;
    ForgetTemporaryName();
    if (failure != EEXIST || attempt == kMaxNameAttempts) return failure;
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

// A file that replaces its target always gets its name.
void TextOutputFile::Commit() { CommitIfNameFree(); }

bool TextOutputFile::CommitIfNameFree() {
  if (committed_) return true;
  if (fd_ < 0) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  FlushBuffer();
  StopWriteback();
  ReleaseRoomAhead();
  GiveFinalMode();
  if (!NameTemporary()) return false;
  // A file still open once named (Windows closes it to move it): a local file system has
  // reported any failure on write already.
  if (fd_ >= 0) os::CloseFile(std::exchange(fd_, -1));
  committed_ = true;
  return true;
}

bool TextOutputFile::NameTemporary() {
  if (!MoveToTarget()) {
    CloseAndRemoveTemporary();
    return false;
  }
  ForgetTemporaryName();
  tempPath_.clear();
  return true;
}

void TextOutputFile::FlushBuffer() {
  if (buffer_.empty()) return;
  WriteOut(buffer_);
  buffer_.clear();
}

void TextOutputFile::WriteOut(std::string_view bytes) {
  ReserveRoomFor(bytes.size());
  while (!bytes.empty()) {
    const std::ptrdiff_t written = os::WriteSome(fd_, bytes, written_);
    if (written < 0) Discard(errno);
    if (written == 0) Discard(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    written_ += static_cast<std::size_t>(written);
  }
  StartWritebackOfWritten();
}

void TextOutputFile::Discard(int errnoValue) {
  CloseAndRemoveTemporary();
  RaiseSystemError(errnoValue, targetPath_);
}

void TextOutputFile::CloseAndRemoveTemporary() noexcept {
  StopWriteback();
  if (fd_ >= 0) os::CloseFile(std::exchange(fd_, -1));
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
