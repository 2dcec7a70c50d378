#include "platform/FileSystemObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The size the file reports, as a first guess of how much there is to read.
std::size_t SizeHint(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(PathOf(path), error);
  return error ? 0 : static_cast<std::size_t>(size);
}

// A read that fails on a folder names the folder; any other is a device failure.
[[noreturn]] void RaiseReadError(int errnoValue, const std::string& path) {
  Raise(errnoValue == EISDIR ? ErrorNumber::PathFileAccessError : ErrorNumber::DeviceIOError, path);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  errno = 0;
  FileHandle file(OpenForReading(path));
  if (!file) RaiseSystemError(errno, path);
  // One byte more than the reported size, so that the end shows as a short read at once.
  std::string bytes;
  bytes.reserve(std::max<std::size_t>(SizeHint(path) + 1, 4096));
  bytes.resize(bytes.capacity());
  std::size_t used = 0;
  for (;;) {
    errno = 0;
    used += std::fread(bytes.data() + used, 1, bytes.size() - used, file.get());
    if (used < bytes.size()) break;
    bytes.resize(bytes.size() * 2);
  }
  if (std::ferror(file.get())) RaiseReadError(errno, path);
  bytes.resize(used);
  return bytes;
}

namespace {

// A path that exists but is no file to read is still "not found" as a file, said for what it is.
[[noreturn]] void RaiseNotARegularFile(bool isFolder, const std::string& path) {
  Raise(ErrorNumber::FileNotFound, path, isFolder ? "Path is a folder" : "Not a regular file");
}

// The status of an open file, which must still be a regular one: the path may name a folder
// or a device by now.
OpenFileStatus StatusOf(std::FILE* file, const std::string& path) {
  const std::optional<OpenFileStatus> status = StatusOfOpenFile(file);
  if (!status) RaiseSystemError(errno, path);
  if (!status->regular) RaiseNotARegularFile(status->folder, path);
  return *status;
}

// A character takes at most four bytes, so a first piece of four shows every signature.
constexpr std::size_t kSmallestFirstPiece = 4;

// The piece a file is read through in ahead of its text.
constexpr std::size_t kPieceAhead = std::size_t{1} << 20;

}  // namespace

TextFileReader::TextFileReader(const std::string& path) : path_(path) {
  errno = 0;
  file_ = OpenForReading(path_);
  // Windows opens no folder as a file: the open itself says it is one.
  if (!file_ && errno == EISDIR) RaiseNotARegularFile(true, path_);
  if (!file_) RaiseSystemError(errno, path_);
  // Pieces are read a batch at a time straight into raw_: a stream buffer would only split
  // each read in two and copy the second part once more.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  try {
    const OpenFileStatus status = StatusOf(file_, path_);
    size_ = status.size;
    identity_ = status.identity;
  } catch (...) {
    std::fclose(file_);
    throw;
  }
}

TextFileReader::~TextFileReader() { std::fclose(file_); }

void TextFileReader::ReadRaw(std::size_t count) {
  // A file that reports no size may hold text all the same (the process table's files do):
  // it is read to its end.
  const std::size_t wanted =
      size_ == 0 ? count : static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - read_));
  if (raw_.size() < rawSize_ + wanted) raw_.resize(rawSize_ + wanted);
  errno = 0;
  const std::size_t got = std::fread(raw_.data() + rawSize_, 1, wanted, file_);
  if (got < wanted && std::ferror(file_)) RaiseReadError(errno, path_);
  rawSize_ += got;
  read_ += got;
  // A file that shrank while it was read ends where its bytes end.
  atEnd_ = got < wanted || read_ == size_;
}

void TextFileReader::Rewind() {
  rawSize_ = 0;
  read_ = 0;
  atEnd_ = false;
  atStart_ = true;
  if (std::fseek(file_, 0, SEEK_SET) != 0) RaiseReadError(errno, path_);
}

void TextFileReader::GoBackTo(const Bookmark& mark) {
  if (!SeekTo(file_, mark.read)) RaiseReadError(errno, path_);
  read_ = mark.read;
  atEnd_ = mark.atEnd;
  std::copy(mark.undecoded.begin(), mark.undecoded.end(), raw_.begin());
  rawSize_ = mark.undecoded.size();
}

void TextFileReader::SettleEncodingAhead(std::uint64_t mostBytes) {
  if (!atStart_ || read_ > 0 || encoding_ != TextEncoding::Utf8 || size_ == 0 ||
      size_ > mostBytes) {
    return;
  }
  std::string bytes;
  std::size_t kept = 0;  // the start of a character that the piece before cut short
  std::uint64_t left = size_;
  for (bool first = true;; first = false) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceAhead, left));
    bytes.resize(kept + wanted);
    const std::size_t got = std::fread(bytes.data() + kept, 1, wanted, file_);
    if (got < wanted && std::ferror(file_)) RaiseReadError(errno, path_);
    left -= got;
    const bool last = got < wanted || left == 0;
    std::string_view piece(bytes.data(), kept + got);
    if (first) {
      if (EncodingBySignature(piece) != TextEncoding::Utf8) break;
      piece.remove_prefix(std::min(piece.size(), SignatureSize(piece, TextEncoding::Utf8)));
    }
    const DecodedPiece checked = CheckUtf8Piece(piece, last);
    if (!checked.valid) {
      encoding_ = TextEncoding::Windows1252;
      break;
    }
    if (last) break;
    kept = piece.size() - checked.taken;
    std::memmove(bytes.data(), piece.data() + checked.taken, kept);
  }
  Rewind();
}

TextFileReader::Piece TextFileReader::ReadPiece(std::size_t bytes, std::string& out) {
  for (;;) {
    const std::size_t before = out.size();
    ReadRaw(atStart_ ? std::max(bytes, kSmallestFirstPiece) : std::max<std::size_t>(bytes, 1));
    const bool last = atEnd_;
    std::string_view piece(raw_.data(), rawSize_);
    if (atStart_) {
      if (encoding_ == TextEncoding::Utf8) encoding_ = EncodingBySignature(piece);
      piece.remove_prefix(std::min(piece.size(), SignatureSize(piece, encoding_)));
      atStart_ = false;
    }
    const DecodedPiece decoded = DecodePiece(piece, encoding_, last, out);
    if (!decoded.valid) {
      out.resize(before);
      encoding_ = TextEncoding::Windows1252;
      Rewind();
      return Piece::StartOver;
    }
    const std::size_t left = piece.size() - decoded.taken;
    std::memmove(raw_.data(), raw_.data() + rawSize_ - left, left);
    rawSize_ = left;
    if (out.size() > before) return Piece::Text;
    if (last) return Piece::End;
    // Only the start of a character so far: read on until it is whole.
  }
}

TextStream::TextStream(std::string bytes) {
  TextEncoding encoding = DetectEncoding(bytes);
  if (encoding == TextEncoding::Utf8) {
    text_ = std::move(bytes);
    if (std::string_view(text_).starts_with(kUtf8Signature)) start_ = kUtf8Signature.size();
  } else {
    text_ = DecodeToUtf8(bytes, encoding);
  }
  reader_ = LineReader(Text());
}

// A short text lives inside the string object, so the moved reader is pointed at the new copy.
TextStream::TextStream(TextStream&& other) noexcept
    : text_(std::move(other.text_)), start_(other.start_), reader_(Text(), other.reader_) {}

TextStream& TextStream::operator=(TextStream&& other) noexcept {
  text_ = std::move(other.text_);
  start_ = other.start_;
  reader_ = LineReader(Text(), other.reader_);
  return *this;
}

TextStream::~TextStream() = default;

bool TextStream::AtEndOfStream() const noexcept { return reader_.AtEnd(); }

std::string TextStream::ReadLine() { return std::string(reader_.NextLine()); }

TextStream File::OpenAsTextStream(int ioMode, int format) const {
  if (ioMode != kForReading || format != kTristateUseDefault) {
    Raise(ErrorNumber::InvalidProcedureCall, path_);
  }
  try {
    return TextStream(ReadWholeFile(path_));
  } catch (const std::bad_alloc&) {
    Raise(ErrorNumber::OutOfMemory, path_);
  } catch (const std::length_error&) {
    Raise(ErrorNumber::OutOfMemory, path_);
  }
}

bool FileSystemObject::FileExists(std::string_view path) const noexcept {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  try {
    std::error_code error;
    return fs::is_regular_file(PathOf(path), error);
  } catch (...) {
    return false;  // an allocation, or a name no file can have: still no file
  }
}

File FileSystemObject::GetFile(std::string_view path) const {
  std::string given(path);
  // A NUL would cut the name short and name another file.
  if (given.find('\0') != std::string::npos) Raise(ErrorNumber::BadFileNameOrNumber, given);
  std::error_code error;
  fs::file_status status = FileStatusOf(PathOf(given), error);
  if (status.type() == fs::file_type::not_found) Raise(ErrorNumber::FileNotFound, given);
  if (error) RaiseSystemError(error, given);
  if (!fs::is_regular_file(status)) RaiseNotARegularFile(fs::is_directory(status), given);
  return File(std::move(given));
}

}  // namespace platform
