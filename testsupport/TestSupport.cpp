/*
 * Supports tests that compare what the converter's code and programs write with what they should.
 * Scope objects change state shared by the whole process, the program folder and an environment
 * setting, and undo it in their destructors, so nested scopes have to end in reverse order. Page
 * helpers go both ways: highlighted lines are turned into page text through the real page writer,
 * and a finished page is turned back into the text it shows. Programs under test run as separate
 * processes with both output streams sent to files in a scratch folder, which are read once the
 * process has ended.
 */
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "convert/PageWriter.h"
#include "convert/modConstants.h"
#include "platform/FileSystemObject.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "platform/TextOutputFile.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"

namespace testsupport {

TempFolder::TempFolder() {
  // The counter is shared by all folders of the process, so two of them get different names even
  // if the random number repeats.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    auto name = "velmora-test-" + std::to_string(random()) + "-" + std::to_string(counter++);
    path_ = std::filesystem::temp_directory_path() / name;
    // create_directory answers false when the name already exists, which leads to another try with
    // a new name. Other failures throw, so the loop does not spin on a folder that cannot be
    // written.
    if (std::filesystem::create_directory(path_)) return;
  }
}

TempFolder::~TempFolder() {
  // A destructor must not throw, so each file-system call here takes an error code instead.
  std::error_code error;
  // Tests may leave read-only files or folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // The permissions are added before increment moves on, because that step opens the entry if it
    // is a folder, and a folder without read permission could not be entered.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::string TempFolder::File(std::string_view name) const {
  return platform::Utf8Of(path_ / platform::LexicalPathOf(name));
}

namespace {

// The folder of the innermost ProgramFolderScope; empty outside any.
std::string& ScopedProgramFolder() {
  // Handed out by reference so that the scopes can both read and replace it. Being local to the
  // function, it is created at first use and is ready even for code that runs during static
  // initialization.
  static std::string folder;
  return folder;
}

}  // namespace

// folder_ is declared before outerFolder_ and so is built first: its path exists when the exchange
// stores it as the current folder and keeps the previous one in outerFolder_. Swapping the two
// declarations would read a folder not yet made.
ProgramFolderScope::ProgramFolderScope()
    : outerFolder_(std::exchange(ScopedProgramFolder(), platform::Utf8Of(folder_.Path()))) {
  platform::SetProgramFolder(ScopedProgramFolder());
}

// This body runs before folder_ is destroyed, so the program folder already points elsewhere when
// the scratch folder is deleted.
ProgramFolderScope::~ProgramFolderScope() {
  ScopedProgramFolder() = outerFolder_;
  platform::SetProgramFolder(outerFolder_);
}

TemporaryFileWayScope::TemporaryFileWayScope(bool named) {
#ifndef _WIN32
  // An environment variable reaches both this process and the programs it starts later, which
  // inherit the environment.
  if (named) setenv(platform::kNamedTemporaryFilesSetting, "1", 1);
#else
  if (named) _putenv_s(platform::kNamedTemporaryFilesSetting, "1");
#endif
}

TemporaryFileWayScope::~TemporaryFileWayScope() {
#ifndef _WIN32
  unsetenv(platform::kNamedTemporaryFilesSetting);
#else
  // With the Windows C library, setting a variable to an empty value removes it.
  _putenv_s(platform::kNamedTemporaryFilesSetting, "");
#endif
}

platform::FileIdentity IdentityOf(const std::filesystem::path& path) {
  return *platform::TextFileReader(platform::Utf8Of(path)).Identity();
}

#ifndef _WIN32
// Searches in two places: the process's open files for those without a name, then the folder
// itself for hidden names. Errors end a search quietly, and the second one starts with a fresh
// error state.
std::vector<std::filesystem::path> FilesBeingWritten(const std::filesystem::path& folder, int pid) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path openFiles =
      fs::path("/proc") / (pid == 0 ? std::string("self") : std::to_string(pid)) / "fd";
  // The system shows an unnamed file as "FOLDER/#INODE (deleted)".
  const std::string unnamedPrefix = folder.string() + "/#";
  for (fs::directory_iterator entry(openFiles, error), end; !error && entry != end;
       entry.increment(error)) {
    // A file may be closed between the listing and this read. Its error is kept apart from the
    // loop's, so one vanished entry is skipped and the walk goes on.
    std::error_code linkError;
    const std::string target = fs::read_symlink(entry->path(), linkError).string();
    if (!linkError && target.starts_with(unnamedPrefix) && target.ends_with(" (deleted)")) {
      // The entry in the fd folder is returned, not the link's target: a target such as
      // "/tmp/a/#123 (deleted)" is only a description, and no file can be opened by it.
      files.push_back(entry->path());
    }
  }
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with(".velmora-")) files.push_back(entry->path());
  }
  return files;
}
#endif

AnyPath::AnyPath(const char* utf8) : path(platform::PathOf(utf8)) {}

AnyPath::AnyPath(const std::string& utf8) : path(platform::PathOf(utf8)) {}

// Only whole blocks are appended, so the text can run past `size` by less than one block: "abc"
// with size 7 gives 9 bytes. The block must not be empty when `size` is above 0, or the loop would
// make no progress.
std::string Repeated(std::string_view block, std::size_t size) {
  std::string text;
  text.reserve(size + block.size());
  while (text.size() < size) text.append(block);
  return text;
}

std::string ReadBytes(const AnyPath& path) {
  std::ifstream in(path.path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + platform::Utf8Of(path.path));
  // Room for the whole file at once, and then blocks rather than characters: the tests read
  // pages of a hundred megabytes.
  std::string bytes;
  // The size only serves the reservation. Where it cannot be told, as for a device, the loop below
  // still reads to the end.
  std::error_code noSize;
  if (const std::uintmax_t size = std::filesystem::file_size(path.path, noSize); !noSize) {
    bytes.reserve(size);
  }
  // The last read usually comes up short and counts as failed, so gcount decides whether its bytes
  // are kept. A file of 70000 bytes gives 65536, then 4464 from a failed read, then 0, which ends
  // the loop.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, in.gcount());
  return bytes;
}

// Lists the folder's direct entries only. The set puts them in order, so a comparison does not
// depend on the order in which the system lists them.
std::set<std::string> FileNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(platform::Utf8Of(entry.path().filename()));
  }
  return names;
}

void WriteBytes(const AnyPath& path, std::string_view bytes) {
  std::ofstream out(path.path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers opening and writing, since a stream that failed to open stays failed through
  // the write.
  if (!out) throw std::runtime_error("cannot write " + platform::Utf8Of(path.path));
}

// The given files must be in place before the loads, which read them from the scope's folder. An
// empty text is still a given file and is written as an empty one; only nullopt leaves the file
// out, so that the defaults are used.
wordlists::WordLists LoadLists(std::optional<std::string_view> keywordsFile,
                               std::optional<std::string_view> operatorsFile) {
  ProgramFolderScope scope;
  if (keywordsFile) WriteBytes(scope.File(modKeywords::kKeywordsFileName), *keywordsFile);
  if (operatorsFile) WriteBytes(scope.File(modOperators::kOperatorsFileName), *operatorsFile);
  wordlists::WordLists lists;
  modKeywords::LoadKeywords(lists);
  modOperators::LoadOperators(lists);
  return lists;
}

const wordlists::WordLists& DefaultLists() {
  // Loaded once, even if several threads ask at the same time. The first call moves the program
  // folder to a scratch one for a moment and puts it back before returning.
  static const wordlists::WordLists lists = LoadLists(std::nullopt, std::nullopt);
  return lists;
}

// Replaces only the mark bytes and copies every other byte, so a keyword opener, "If" and a closer
// become "⟨K⟩If⟨/⟩". All openers share the one closer.
std::string ShowMarks(std::string_view highlighted) {
  std::string shown;
  for (char c : highlighted) {
    switch (c) {
      case modConstants::kKeywordOpener: shown += "⟨K⟩"; break;
      case modConstants::kCommentOpener: shown += "⟨C⟩"; break;
      case modConstants::kStringOpener: shown += "⟨S⟩"; break;
      case modConstants::kBraceOpener: shown += "⟨B⟩"; break;
      case modConstants::kOperatorOpener: shown += "⟨O⟩"; break;
      case modConstants::kCloser: shown += "⟨/⟩"; break;
      default: shown += c;
    }
  }
  return shown;
}

namespace {

// Writes `highlighted` through `writer`: the text between its marks, and each mark.
void WriteHighlightedLine(convert::PageTextWriter& writer, std::string_view highlighted) {
  std::size_t start = 0;
  // Runs one step past the last byte so that the text after the final mark is written too. For
  // "a", a mark and "b", step 1 writes "a" and the mark, and step 3 writes "b". Neighbouring marks
  // give an empty piece of text between them.
  for (std::size_t i = 0; i <= highlighted.size(); ++i) {
    if (i < highlighted.size() && !modConstants::IsSpanMark(highlighted[i])) continue;
    writer.Text(highlighted.substr(start, i - start));
    if (i < highlighted.size()) writer.Mark(highlighted[i]);
    start = i + 1;
  }
}

// The most page text `highlighted` can make, each byte a text byte or a mark.
std::size_t MostPageTextOf(std::string_view highlighted) {
  // Whether a byte is text or a mark is not looked at: each is counted at the larger of the two
  // costs, which makes this an upper bound and not the exact size.
  return highlighted.size() * std::max(convert::PageTextWriter::kMostPerTextByte,
                                       convert::PageTextWriter::kMostPerOpener) +
         convert::PageTextWriter::kLineEndSize;
}

}  // namespace

std::string PageLineOf(std::string_view highlighted) {
  // The writer gets a bare pointer into this string, so the string has to be large enough from the
  // start and must not be resized until the writer is done.
  std::string text(MostPageTextOf(highlighted), '\0');
  convert::PageTextWriter writer(text.data());
  WriteHighlightedLine(writer, highlighted);
  // The distance from the start of the buffer to the writer's end is the number of bytes written;
  // the unused rest is cut off.
  text.resize(static_cast<std::size_t>(writer.End() - text.data()));
  return text;
}

std::string PageLinesOf(const convert::LineBuffer& highlighted) {
  std::string text;
  for (std::size_t i = 0; i < highlighted.size(); ++i) {
    text += PageLineOf(highlighted[i]);
    if (i + 1 < highlighted.size() || !highlighted.LastLineGoesOn()) text += platform::kLineEnd;
  }
  return text;
}

// "a\r\n\r\nb\r\n" gives "a", "" and "b", and an empty page gives no lines. A lone LF does not
// split a line.
std::vector<std::string> PageLines(std::string_view page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find("\r\n", start);
    // A last line without CR LF runs to the end of the page; `start` then lands beyond the size
    // and the loop stops.
    if (end == std::string_view::npos) end = page.size();
    lines.emplace_back(page.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

namespace {

// One page line back to the text it shows.
std::string ShownText(std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '<') {
      // Moves to the closing bracket, and the loop's own step goes past it, so nothing of the tag
      // reaches the text.
      i = line.find('>', i);
      if (i == std::string_view::npos) throw std::runtime_error("unclosed tag");
    } else if (c == '&') {
      std::size_t end = line.find(';', i);
      if (end == std::string_view::npos) throw std::runtime_error("unclosed entity");
      // The part between "&" and ";". For "&#8364;" it is "#8364", whose digits are read as
      // decimal and appended as the euro sign in UTF-8.
      std::string_view entity = line.substr(i + 1, end - i - 1);
      if (entity == "lt") text += '<';
      else if (entity == "gt") text += '>';
      else if (entity == "amp") text += '&';
      else if (entity.size() > 1 && entity[0] == '#')
        platform::AppendUtf8(text, static_cast<char32_t>(std::stoul(std::string(entity.substr(1)))));
      else throw std::runtime_error("unknown entity " + std::string(entity));
      i = end;
    } else {
      // A page holds one byte for each such character, so bytes are decoded singly.
      platform::AppendUtf8(text, platform::DecodeWindows1252(static_cast<unsigned char>(c)));
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> PageText(std::string_view page) {
  std::vector<std::string> lines = PageLines(page);
  auto pre = std::find(lines.begin(), lines.end(), "<pre>");
  // If "<pre>" was not found, this searches an empty range and also gives the end, so both results
  // can be checked together afterwards. Each tag must stand alone on its line to be found.
  auto preEnd = std::find(pre, lines.end(), "</pre>");
  if (pre == lines.end() || preEnd == lines.end()) throw std::runtime_error("no pre element");
  std::vector<std::string> text;
  for (auto it = pre + 1; it != preEnd; ++it) text.push_back(ShownText(*it));
  return text;
}

std::vector<std::string> SceneLines(std::string_view bytes) {
  platform::TextStream stream{std::string(bytes)};
  std::vector<std::string> lines;
  while (!stream.AtEndOfStream()) {
    std::string line = stream.ReadLine();
    // For a line of spaces only, or an empty one, find_last_not_of gives npos, and adding 1 wraps
    // it to 0, so the whole line is erased. "ab  " gives 1 + 1 = 2 and keeps "ab". Tabs are left
    // in place.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Catches platform::Error alone; any other exception passes through to the test.
std::optional<platform::Error> ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::Error& error) {
    return error;
  }
  return std::nullopt;
}

int ErrorNumberOf(const std::function<void()>& action) {
  std::optional<platform::Error> error = ErrorOf(action);
  return error ? error->Number() : 0;
}

namespace {

// Takes `what` from the front of `text`; false, leaving it, when it is not there.
bool Take(std::string_view& text, std::string_view what) {
  // Taking only on a match lets the callers chain several steps with && and stop at the first part
  // that does not fit.
  if (!text.starts_with(what)) return false;
  text.remove_prefix(what.size());
  return true;
}

// Takes the decimal digits at the front of `text`; false when there are none.
bool TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
  text.remove_prefix(count);
  return count > 0;
}

// The counts of a summary line, "velmora-convert: 2 pages written, 1 failed, 0.05 s", as
// "2 pages written, 1 failed, "; nothing for any other line.
std::optional<std::string_view> SummaryCounts(std::string_view line) {
  std::string_view rest = line;
  if (!Take(rest, "velmora-convert: ")) return std::nullopt;
  const std::string_view counts = rest;
  if (!TakeDigits(rest) || !Take(rest, " page")) return std::nullopt;
  // The answer is ignored on purpose: the "s" is there in "2 pages" and missing in "1 page".
  Take(rest, "s");
  if (!Take(rest, " written, ") || !TakeDigits(rest) || !Take(rest, " failed, ")) {
    return std::nullopt;
  }
  // Both views end at the same place, so the difference of their sizes is the length already
  // taken. For "2 pages written, 1 failed, 0.05 s" that is 33 - 6 = 27, which leaves off the
  // seconds.
  const std::string_view taken = counts.substr(0, counts.size() - rest.size());
  // The seconds, with two decimals: "NN s" is left after the point.
  if (!TakeDigits(rest) || !Take(rest, ".") || rest.size() != 4 || !TakeDigits(rest) ||
      rest != " s") {
    return std::nullopt;
  }
  return taken;
}

}  // namespace

ConvertMessages SplitConvertMessages(std::string_view err) {
  // The summary ends the text, after the last progress line's clearing if there was one.
  const std::size_t start = err.rfind("velmora-convert: ");
  // Without a summary the whole text counts as failures, so nothing the program wrote is lost.
  if (start == std::string_view::npos || !err.ends_with('\n')) return {std::string(err), {}};
  // The search takes the last occurrence of the prefix, so earlier lines that begin the same way
  // stay among the failures. The size less 1 drops the final line feed, which SummaryCounts does
  // not accept.
  std::optional<std::string_view> counts = SummaryCounts(err.substr(start, err.size() - 1 - start));
  if (!counts) return {std::string(err), {}};
  return {std::string(err.substr(0, start)), "velmora-convert: " + std::string(*counts) + "T s"};
}

bool RunningAsRoot() {
#ifdef _WIN32
  return false;
#else
  // The effective user is asked for, as it is the one that file permissions are checked against.
  return geteuid() == 0;
#endif
}

namespace {

#ifdef _WIN32
// `arg` quoted so that the C library's command-line parser gives it back unchanged.
std::wstring QuotedArgument(const std::wstring& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    for (; it != arg.end() && *it == L'\\'; ++it) ++backslashes;
    if (it == arg.end()) {
      quoted.append(backslashes * 2, L'\\');  // doubled before the closing quote
      break;
    }
    // Backslashes are special only before a quote: there they are doubled and one more escapes the
    // quote, so one backslash and a quote become three backslashes and a quote. Before other
    // characters they are kept as they are.
    quoted.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*it);
  }
  quoted.push_back(L'"');
  return quoted;
}

// A file handle the started program inherits as one of its standard streams.
HANDLE InheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int StartAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workFolder, const std::filesystem::path& outPath,
                 const std::filesystem::path& errPath) {
  // The program's own path comes first because the started program takes the first word as its
  // argv[0].
  std::wstring commandLine = QuotedArgument(program.wstring());
  for (const std::string& arg : args) {
    commandLine += L' ';
    commandLine += QuotedArgument(platform::LexicalPathOf(arg).wstring());
  }
  HANDLE out = InheritableFile(outPath);
  HANDLE err = InheritableFile(errPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                       CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, workFolder.c_str(), &startup, &process);
  // Read at once, since closing the handles below could replace the error code.
  const DWORD startError = GetLastError();
  // These are this process's copies; the started program keeps its own inherited ones.
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  if (!started) {
    SetLastError(startError);  // for RunProgram's report
    return -1;
  }
  DWORD status = static_cast<DWORD>(-1);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
#endif

}  // namespace

#ifndef _WIN32
int StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workFolder, const std::filesystem::path& outPath,
                 const std::filesystem::path& errPath, bool (*prepare)()) {
  // The argument list is built before the fork: in a process with several threads, the child may
  // not safely allocate memory before it calls exec. The pointers refer to the caller's strings,
  // which execv does not change.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output files are opened before the change of folder, so their relative paths count from
    // the caller's folder, while a relative `program` counts from `workFolder`. _exit ends the
    // child without flushing output buffers copied from the parent, which would otherwise be
    // written twice.
    if (out < 0 || err < 0 || chdir(workFolder.c_str()) != 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Runs after the redirection, so anything `prepare` prints goes to the two files.
    if (prepare && !prepare()) _exit(kNotPrepared);
    execv(program.c_str(), argv.data());
    // Reached only when execv failed, as it does not return on success. The caller sees 127 as the
    // exit status, not a failed start.
    _exit(127);
  }
  return pid;
}

int WaitForProgram(int pid, long* peakKilobytes) {
  int waitStatus = 0;
  rusage usage{};
  // A negative pid, as a failed fork leaves it, is turned away first because wait4 would take -1
  // to mean any child. A successful wait also removes the ended process, so a pid can be waited
  // for once.
  if (pid < 0 || wait4(pid, &waitStatus, 0, &usage) != pid) return -1;
  if (peakKilobytes) *peakKilobytes = usage.ru_maxrss;
  // A program ended by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

namespace {

// Takes the same parameters as the Windows function of this name, so that RunProgram can call
// either one unchanged.
int StartAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workFolder, const std::filesystem::path& outPath,
                 const std::filesystem::path& errPath) {
  return WaitForProgram(StartProgram(program, args, workFolder, outPath, errPath));
}

}  // namespace
#endif

ProgramOutcome RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::filesystem::path& workFolder) {
  // Files take the output instead of pipes, so a program that writes a lot cannot block on a full
  // pipe while this process waits for it. The folder lasts until both have been read.
  TempFolder streams;
  const std::filesystem::path outPath = streams.Path() / "stdout.txt";
  const std::filesystem::path errPath = streams.Path() / "stderr.txt";
  ProgramOutcome outcome;
  outcome.status = StartAndWait(program, args, workFolder, outPath, errPath);
  if (outcome.status == -1) {
    // A start that failed says why, so that a rare failure under load can be told apart.
#ifdef _WIN32
    outcome.err = "not started or not waited for: Windows error " + std::to_string(GetLastError());
#else
    // errno still comes from the fork or the wait. A program that could not be executed does not
    // arrive here, as it ends with status 127.
    outcome.err = "not started or not waited for: " + std::string(std::strerror(errno));
#endif
    return outcome;
  }
  outcome.out = ReadBytes(outPath);
  outcome.err = ReadBytes(errPath);
  return outcome;
}

}  // namespace testsupport
