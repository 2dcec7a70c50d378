#include "platform/Path.h"

#include <system_error>
#include <type_traits>

#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

// Where the system's names are UTF-16, text that is no UTF-8 has no name to reach it by.
constexpr bool kNamesAreUtf16 = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

// As many links as Linux follows in one path.
constexpr int kMaxLinkHops = 40;

}  // namespace

std::filesystem::path LexicalPathOf(std::string_view utf8) {
  if constexpr (kNamesAreUtf16) {
    if (!IsValidUtf8(utf8)) Raise(ErrorNumber::BadFileNameOrNumber, std::string(utf8));
  }
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// `path` with the links of its existing part followed; as written where they cannot be.
std::filesystem::path FollowedAsFarAsItExists(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path followed = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : followed;
}

std::string WrittenPathOf(std::string_view utf8Path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = FollowedAsFarAsItExists(fs::absolute(PathOf(utf8Path), error));
  // What is left a link is a dangling one at the end, whose file the write creates.
  for (int hops = 0; hops < kMaxLinkHops && fs::is_symlink(fs::symlink_status(path, error));
       ++hops) {
    const fs::path next = fs::read_symlink(path, error);
    if (error) break;
    path = FollowedAsFarAsItExists(path.parent_path() / next);
  }
  return Utf8Of(path);
}

std::string AbsolutePathOf(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(LexicalPathOf(path), error);
  return error ? std::string(path) : Utf8Of(absolute.lexically_normal());
}

// What the text of a path says, by the standard library's lexical rules alone.

std::string JoinPath(std::string_view folder, std::string_view name) {
  return Utf8Of(LexicalPathOf(folder) / LexicalPathOf(name));
}

std::string NormalPath(std::string_view path) {
  return Utf8Of(LexicalPathOf(path).lexically_normal());
}

std::string FolderOfPath(std::string_view path) {
  return Utf8Of(LexicalPathOf(path).parent_path());
}

std::string LastNameOf(std::string_view path) {
  std::filesystem::path whole = LexicalPathOf(path);
  if (!whole.has_filename()) whole = whole.parent_path();
  return Utf8Of(whole.filename());
}

std::string ExtensionOf(std::string_view path) { return Utf8Of(LexicalPathOf(path).extension()); }

bool StaysBelowItsStart(std::string_view path) {
  const std::filesystem::path given = LexicalPathOf(path);
  const std::filesystem::path normal = given.lexically_normal();
  return given.is_relative() && (normal.empty() || *normal.begin() != "..");
}

}  // namespace platform
