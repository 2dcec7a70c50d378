/*
 * Turns bare file names into paths beside the running executable, and looks up and writes files
 * there. Each path is built on ProgramFolder, which answers the override when one is set and
 * otherwise a folder worked out once and kept. A failure to find that folder, or a refusal to
 * write into it, is raised as an error that names the program or the folder.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/Error.h"
#include "platform/Path.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"

namespace platform {
namespace {

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

constexpr const char* kNoProgramFolder = "The program's own folder cannot be found";

// No folder is guessed when the system cannot tell, as the list files would land wherever
// the guess points.
std::string KnownExecutablePath() {
  std::string path = ExecutablePath();
  if (path.empty()) Raise(ErrorNumber::PathNotFound, ProgramNameAsStarted(), kNoProgramFolder);
  return path;
}

}  // namespace

std::string ProgramFolder() {
  // The override comes first, so with one set the system is not asked and cannot cause the error.
  // If the lookup below raises, the static stays unset and the next call tries again.
  if (!FolderOverride().empty()) return FolderOverride();
  // The executable does not move while it runs: the system is asked once.
  static const std::string folder = FolderOfPath(KnownExecutablePath());
  return folder;
}

std::string ProgramFilePath(std::string_view name) {
  std::string path = ProgramFolder();
  path += kPathSeparator;
  path += name;
  return path;
}

std::string FindProgramFile(std::string_view name) {
  std::string exact = ProgramFilePath(name);
  std::error_code error;
  if (std::filesystem::exists(PathOf(exact), error)) return exact;
  // A listing failure ends the loop and leaves the exact path as the answer.
  for (std::filesystem::directory_iterator entry(PathOf(ProgramFolder()), error), end;
       !error && entry != end; entry.increment(error)) {
    std::string candidate = Utf8Of(entry->path().filename());
    if (EqualIgnoringAsciiCase(candidate, name)) return ProgramFilePath(candidate);
  }
  return exact;
}

void WriteProgramFile(std::string_view name, const std::vector<std::string_view>& lines) {
  try {
    WriteTextFile(ProgramFilePath(name), lines);
  } catch (const Error& error) {
    if (error.Number() != ErrorNumber::PermissionDenied) throw;
    throw Error(error.Number(), ProgramFolder(),
                "Program folder cannot be written (" + std::string(name) + " is missing)",
                error.HelpFile(), error.HelpContext());
  }
}

void SetProgramFolder(std::string folder) { FolderOverride() = std::move(folder); }

}  // namespace platform
