#include "wordlists/ListFile.h"

#include <cstdint>

#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "platform/ProgramFolder.h"
#include "wordlists/modSort.h"

namespace wordlists {
namespace {

platform::TextStream OpenListFile(std::string_view name) {
  // The file-system object holds no state: one of our own serves as well as the program's.
  platform::File file = platform::FileSystemObject().GetFile(platform::FindProgramFile(name));
  return file.OpenAsTextStream(platform::kForReading, platform::kTristateUseDefault);
}

platform::TextStream OpenOrCreateListFile(std::string_view name, void (*writeDefaults)()) {
  try {
    return OpenListFile(name);
  } catch (const platform::Error& error) {
    if (error.Number() != platform::ErrorNumber::FileNotFound) throw;
  }
  writeDefaults();
  // The name is looked up again: the writer's file may differ from it in letter case. If it
  // is still not found (say a folder of that name stands in the way), its 53 is the answer
  // rather than writing the defaults again and again.
  return OpenListFile(name);
}

}  // namespace

std::vector<std::string> LoadListFile(std::string_view name, void (*writeDefaults)()) {
  platform::TextStream stream = OpenOrCreateListFile(name, writeDefaults);
  std::vector<std::string> lines;
  while (!stream.AtEndOfStream()) lines.push_back(stream.ReadLine());
  modSort::SortArray(lines, true, false);
  return lines;
}

void WordTable::Reserve(std::size_t count) {
  std::size_t size = 8;
  while (size < 2 * count) size *= 2;
  slots_.assign(size, nullptr);
}

void WordTable::Insert(const std::string& entry) {
  std::size_t slot = SlotOf(entry);
  while (slots_[slot] && *slots_[slot] != entry) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = &entry;
}

std::size_t WordTable::SlotOf(std::string_view text) const noexcept {
  // FNV-1a: entries are short words, and a few multiplications spread them well enough.
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return static_cast<std::size_t>(hash) & (slots_.size() - 1);
}

bool WordTable::contains(std::string_view text) const noexcept {
  if (slots_.empty()) return false;
  for (std::size_t slot = SlotOf(text); slots_[slot]; slot = (slot + 1) & (slots_.size() - 1)) {
    if (*slots_[slot] == text) return true;
  }
  return false;
}

}  // namespace wordlists
