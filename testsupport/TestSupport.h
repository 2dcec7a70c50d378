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
#include "wordlists/WordLists.h"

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

// Points the program folder at a new TempFolder for the lifetime of the object; then back at
// the folder of the scope it was made in, or the real one outside any.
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
  std::string outerFolder_;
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

// A path as the tests give one: UTF-8 text, as the program keeps paths, or a path object.
struct AnyPath {
  AnyPath(const char* utf8);
  AnyPath(const std::string& utf8);
  AnyPath(std::filesystem::path path) : path(std::move(path)) {}
  std::filesystem::path path;
};

std::string ReadBytes(const AnyPath& path);
// `block` repeated until the text holds at least `size` bytes.
std::string Repeated(std::string_view block, std::size_t size);
// The names of the entries of `folder`, to show what a step wrote there.
std::set<std::string> FileNames(const std::filesystem::path& folder);
void WriteBytes(const AnyPath& path, std::string_view bytes);

// Word lists loaded from the keyword and operator files given, written into a scratch program
// folder as keywords.txt and operators.txt; a file not given is written with its defaults.
wordlists::WordLists LoadLists(std::optional<std::string_view> keywordsFile,
                               std::optional<std::string_view> operatorsFile);

// The default keyword and operator lists, loaded at the first call and kept for the process.
const wordlists::WordLists& DefaultLists();

// A highlighted line with its span marks shown as ⟨K⟩ ⟨C⟩ ⟨S⟩ ⟨B⟩ ⟨O⟩ and ⟨/⟩.
std::string ShowMarks(std::string_view highlighted);

// The page text of one highlighted line, its marks written as the page writer writes them.
std::string PageLineOf(std::string_view highlighted);

// The page lines of the highlighted `lines`, as the page writer writes them: each ended by
// CR LF but a last line that goes on.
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

// What velmora-convert wrote on standard error: its failure lines, and the summary line of a
// run of several scenes with the time in it shown as "T" (empty when there is none).
struct ConvertMessages {
  std::string failures;
  std::string summary;
};
ConvertMessages SplitConvertMessages(std::string_view err);

// True when the current user can write to a file whatever its permission bits (root).
bool RunningAsRoot();

// Whether the tests run on Windows, and the reasons given there for what cannot be shown.
inline constexpr bool kOnWindows =
#ifdef _WIN32
    true;
#else
    false;
#endif
// A device that every program may open, and that no file can replace.
inline constexpr const char* kNullDevice = kOnWindows ? "NUL" : "/dev/null";
inline constexpr const char* kNoSymbolicLinksUnderWine =
    "Windows symbolic links need a privilege, and Wine makes none";
inline constexpr const char* kNoPermissionBitsOnWindows =
    "Windows files have no permission bits, only the read-only attribute, and Wine shows no "
    "access lists";

// How a program run by RunProgram ended, and what it wrote.
struct ProgramOutcome {
  int status = -1;  // the exit status; 128 + the signal for a program a signal ended
  std::string out;
  std::string err;
};

// Runs `program` with `args` (UTF-8) in the folder `workFolder` and waits for it, through
// the system's own way of starting a process (fork and exec, or CreateProcessW on Windows).
ProgramOutcome RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& workFolder);

#ifndef _WIN32
// The exit status of a program whose `prepare` step (see StartProgram) failed.
inline constexpr int kNotPrepared = 125;

// Starts `program` as RunProgram does, its standard output and error going to `outPath` and
// `errPath`, and answers its process id without waiting. `prepare`, when given, runs in the
// new process first; when it answers false, the process ends with kNotPrepared.
int StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workFolder, const std::filesystem::path& outPath,
                 const std::filesystem::path& errPath, bool (*prepare)() = nullptr);

// Waits for the process `pid`: its exit status, 128 + the signal for one a signal ended, as
// a shell shows it; -1 when there is no such process. `peakKilobytes`, when given, gets the
// most memory the process held at once (its peak resident set).
int WaitForProgram(int pid, long* peakKilobytes = nullptr);
#endif

}  // namespace testsupport
