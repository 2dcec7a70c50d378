#include "wordlists/ListFile.h"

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

}  // namespace wordlists
