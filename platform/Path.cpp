#include "platform/Path.h"

#include <type_traits>

#include "platform/Error.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

// Where the system's names are UTF-16, text that is no UTF-8 has no name to reach it by.
constexpr bool kNamesAreUtf16 = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

}  // namespace

std::filesystem::path PathOf(std::string_view utf8) {
  if constexpr (kNamesAreUtf16) {
    if (!IsValidUtf8(utf8)) Raise(ErrorNumber::BadFileNameOrNumber, std::string(utf8));
  }
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace platform
