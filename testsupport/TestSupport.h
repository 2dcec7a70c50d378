// Helpers shared by the tests: scratch folders, whole-file reads and writes, a program
// folder of the test's own, and a readable form of highlighted lines.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/LineBuffer.h"
#include "platform/Error.h"
#include "platform/FileIdentity.h"

namespace testsupport {

// A fresh, empty folder under the system's temporary folder, removed with all it holds
// when the object goes away.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& Path() const { return path_; }
  // The path of `name` inside the folder, as a string.
  std::string File(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Points the program folder at a new TempFolder for the lifetime of the object.
class ProgramFolderScope {
 public:
  ProgramFolderScope();
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;
  ~ProgramFolderScope();
  const TempFolder& Folder() const { return folder_; }
  std::string File(std::string_view name) const { return folder_.File(name); }

 private:
  TempFolder folder_;
};

// Makes every output file take the named temporary file for the lifetime of the object,
// when `named`; this process and the programs it starts alike.
class TemporaryFileWayScope {
 public:
  explicit TemporaryFileWayScope(bool named);
  TemporaryFileWayScope(const TemporaryFileWayScope&) = delete;
  TemporaryFileWayScope& operator=(const TemporaryFileWayScope&) = delete;
  ~TemporaryFileWayScope();
};

// The two ways an output file is written, for tests that go through both.
struct TemporaryFileWay {
  bool named;
  const char* name;
};
inline constexpr TemporaryFileWay kTemporaryFileWays[] = {{false, "unnamed temporary file"},
                                                          {true, "named temporary file"}};

#ifndef _WIN32
// The files that the process `pid` (0: this one) is writing in `folder` under no name of
// their own yet, each as a path that reaches it: an unnamed file through the process's open
// files (/proc/PID/fd/N), a named one by its hidden name. Empty when the process is gone.
std::vector<std::filesystem::path> FilesBeingWritten(const std::filesystem::path& folder,
                                                     int pid = 0);
#endif

std::string ReadBytes(const std::filesystem::path& path);
// The names of the entries of `folder`, to show what a step wrote there.
std::set<std::string> FileNames(const std::filesystem::path& folder);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// Loads the default keyword and operator lists (written into a scratch program folder).
void LoadDefaultLists();

// A highlighted line with its span marks shown as ⟨K⟩ ⟨C⟩ ⟨S⟩ ⟨B⟩ ⟨O⟩ and ⟨/⟩.
std::string ShowMarks(std::string_view highlighted);

// The page lines of the highlighted `lines`, as the page writer writes them.
std::string PageLinesOf(const convert::LineBuffer& highlighted);

// The lines of a page file (split at CR LF; the final CR LF starts no further line).
std::vector<std::string> PageLines(std::string_view page);

// The lines between "<pre>" and "</pre>" of a page file, as a reader sees them: tags taken
// out, "&lt;", "&gt;", "&amp;" and "&#N;" turned back, Windows-1252 decoded to UTF-8.
std::vector<std::string> PageText(std::string_view page);

// The lines a page must show for the bytes of a scene file: decoded by the text layer,
// trailing spaces removed.
std::vector<std::string> SceneLines(std::string_view bytes);

// The error that `action` raises, or nothing when it succeeds.
std::optional<platform::Error> ErrorOf(const std::function<void()>& action);

// The number of the platform::Error that `action` raises; 0 when it raises none.
int ErrorNumberOf(const std::function<void()>& action);

// The identity of the file at `path` (links followed), as the platform compares files.
platform::FileIdentity IdentityOf(const std::filesystem::path& path);

// True when the current user can write to a file whatever its permission bits (root).
bool RunningAsRoot();

}  // namespace testsupport
