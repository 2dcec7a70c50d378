#include "platform/ProgramFolder.h"

#include <windows.h>

#include <filesystem>

#include "platform/Path.h"

namespace platform {

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return Utf8Of(std::filesystem::path(buffer));
}

// Windows names no program in the error: its own path is all it would tell.
std::string ProgramNameAsStarted() { return {}; }

}  // namespace platform
