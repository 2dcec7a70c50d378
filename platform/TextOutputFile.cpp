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
#include <unistd.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkSize = 1 << 20;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;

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

}  // namespace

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
  buffer_.reserve(kChunkSize);
}

TextOutputFile::~TextOutputFile() {
  if (!committed_) CloseAndRemoveTemporary();
}

void TextOutputFile::WriteLine(std::string_view windows1252) {
  Write(windows1252);
  Write(kLineEnd);
}

void TextOutputFile::Write(std::string_view windows1252) {
  if (!file_) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  if (buffer_.size() + windows1252.size() < kChunkSize) {
    buffer_.append(windows1252);
    return;
  }
  FlushBuffer();
  if (windows1252.size() < kChunkSize) {
    buffer_.append(windows1252);
  } else {
    WriteOut(windows1252);
  }
}

void TextOutputFile::Commit() {
  if (committed_) return;
  if (!file_) Raise(ErrorNumber::BadFileNameOrNumber, targetPath_);
  FlushBuffer();
  errno = 0;
  if (std::fflush(file_) != 0) Discard(errno);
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
}

void TextOutputFile::FlushBuffer() {
  if (buffer_.empty()) return;
  WriteOut(buffer_);
  buffer_.clear();
}

void TextOutputFile::WriteOut(std::string_view bytes) {
  errno = 0;
  std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
  if (written != bytes.size()) Discard(errno != 0 ? errno : EIO);
}

void TextOutputFile::Discard(int errnoValue) {
  CloseAndRemoveTemporary();
  RaiseSystemError(errnoValue, targetPath_);
}

void TextOutputFile::CloseAndRemoveTemporary() noexcept {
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
