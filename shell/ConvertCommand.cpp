#include "shell/ConvertCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "convert/modCSS.h"
#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "platform/NewFile.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "shell/modMain.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgramName = "velmora-convert";
constexpr std::string_view kPageExtension = ".html";

constexpr std::string_view kUsage =
    "Usage: velmora-convert [OPTION]... SCENE...\n"
    "Writes each POV-Ray SCENE as a highlighted XHTML page, SCENE.html beside it.\n"
    "\n"
    "  --style=HREF       stylesheet the pages link to (default \"velmora.css\";\n"
    "                     --style= writes no link)\n"
    "  --output=PAGE      the page to write, with a single SCENE only\n"
    "  --output-dir=DIR   write the pages under DIR, keeping the relative folders of\n"
    "                     the scenes; a SCENE given with \"..\" or from \"/\" lands in DIR\n"
    "  --recursive        a folder SCENE stands for every .pov and .inc file under it\n"
    "  --copy-stylesheet  copy velmora.css into each folder that receives pages and has\n"
    "                     none\n"
    "  --version          show the version\n"
    "  --help             show this text\n"
    "  --                 every argument after it is a SCENE\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any failed, 2 for a wrong command line.\n";

struct CommandLine {
  std::string style{modCSS::kStyleSheetFileName};
  std::optional<std::string> output;
  std::optional<std::string> outputDir;
  std::vector<std::string> scenes;
  bool recursive = false;
  bool copyStyleSheet = false;
  bool help = false;
  bool version = false;
};

// The command line, or the reason it is wrong.
struct ParseResult {
  CommandLine commandLine;
  std::string problem;
};

// The option that takes a value, --style, --output or --output-dir, that `arg` is:
// "--style=HREF" carries its value, "--style" takes the next argument's.
struct ValueOption {
  std::string_view name;
  std::optional<std::string> value;
};

std::optional<ValueOption> AsValueOption(const std::string& arg) {
  for (std::string_view name : {"--style", "--output", "--output-dir"}) {
    if (arg == name) return ValueOption{name, std::nullopt};
    if (arg.starts_with(name) && arg[name.size()] == '=') {
      return ValueOption{name, arg.substr(name.size() + 1)};
    }
  }
  return std::nullopt;
}

// Adds the scene argument `arg` to `scenes`: where the program expands wildcards, the files
// a pattern names, or the pattern itself when it names none (see IsUnmatchedPattern).
void AddScenes(std::vector<std::string>& scenes, const std::string& arg) {
  std::vector<std::string> matches;
  if (platform::kProgramExpandsWildcards && platform::HasWildcards(arg)) {
    matches = platform::ExpandWildcards(arg);
  }
  if (matches.empty()) {
    scenes.push_back(arg);
  } else {
    scenes.insert(scenes.end(), matches.begin(), matches.end());
  }
}

// A scene that still holds a wildcard where the program expands them is a pattern that
// matched nothing: no file there can have "*" or "?" in its name.
bool IsUnmatchedPattern(const std::string& scene) {
  return platform::kProgramExpandsWildcards && platform::HasWildcards(scene);
}

// The problem of a command line whose options do not go together; empty when they do.
std::string ConflictOf(const CommandLine& line) {
  if (line.scenes.empty()) return "no scene given";
  if (line.output && (line.scenes.size() > 1 || line.recursive)) {
    return "--output takes a single scene";
  }
  if (line.output && line.outputDir) return "--output and --output-dir exclude each other";
  if (line.copyStyleSheet && line.style != modCSS::kStyleSheetFileName) {
    return "--copy-stylesheet copies velmora.css, which --style=" +
           platform::PrintableText(line.style) + " does not link";
  }
  return {};
}

ParseResult Parse(const std::vector<std::string>& args) {
  ParseResult result;
  CommandLine& line = result.commandLine;
  const std::map<std::string_view, bool*> flags = {{"--help", &line.help},
                                                   {"-h", &line.help},
                                                   {"--version", &line.version},
                                                   {"--recursive", &line.recursive},
                                                   {"--copy-stylesheet", &line.copyStyleSheet}};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      AddScenes(line.scenes, arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (auto flag = flags.find(arg); flag != flags.end()) {
      *flag->second = true;
    } else if (std::optional<ValueOption> option = AsValueOption(arg)) {
      if (!option->value && i + 1 == args.size()) {
        result.problem = "option " + arg + " needs a value";
        return result;
      }
      std::string value = option->value ? *option->value : args[++i];
      (option->name == "--style"    ? line.style
       : option->name == "--output" ? line.output.emplace()
                                    : line.outputDir.emplace()) = std::move(value);
    } else {
      result.problem = "unknown option " + platform::PrintableText(arg);
      return result;
    }
  }
  if (!line.help && !line.version) result.problem = ConflictOf(line);
  return result;
}

// One scene to convert and the page it becomes.
struct Job {
  std::string scene;
  std::string page;
};

// What the scenes of a command line become, or why the command line cannot be run.
struct Plan {
  std::vector<Job> jobs;
  std::vector<platform::Error> failures;  // folders that could not be searched
  std::string problem;                    // "PATH: reason", nothing converted then
};

bool IsSceneFileName(const fs::path& name) {
  const std::string extension = platform::Utf8Of(name.extension());
  return platform::EqualIgnoringAsciiCase(extension, ".pov") ||
         platform::EqualIgnoringAsciiCase(extension, ".inc");
}

// Adds the scene files under `root / below` to `found` as paths relative to `root`. Folders
// reached through symbolic links are not entered; a folder that cannot be read is a failure
// and the rest are still searched.
void AddScenesUnder(const fs::path& root, const fs::path& below, std::vector<fs::path>& found,
                    std::vector<platform::Error>& failures) {
  std::error_code error;
  for (fs::directory_iterator entry(root / below, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path name = below / entry->path().filename();
    std::error_code ignored;
    if (!entry->is_directory(ignored)) {
      if (IsSceneFileName(name)) found.push_back(name);
    } else if (!entry->is_symlink(ignored)) {
      AddScenesUnder(root, name, found, failures);
    }
  }
  if (!error) return;
  try {
    platform::RaiseSystemError(error, platform::Utf8Of(root / below));
  } catch (const platform::Error& failure) {
    failures.push_back(failure);
  }
}

// The part of a scene's path (or a folder's) that its pages keep under the output folder:
// the whole path when it is relative and stays below the current folder, the last name
// otherwise, so that no page lands outside the output folder.
fs::path KeptUnderOutputFolder(const fs::path& given) {
  const fs::path normal = given.lexically_normal();
  if (given.is_relative() && (normal.empty() || *normal.begin() != "..")) return normal;
  std::error_code error;
  fs::path absolute = fs::absolute(given, error).lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  return absolute.filename();
}

// The page of the scene `below` (empty for a scene named itself) under the argument `given`.
std::string PageOf(const CommandLine& line, const std::string& given, const fs::path& below) {
  if (!line.outputDir) {
    if (line.output) return *line.output;
    return (below.empty() ? given : platform::Utf8Of(platform::PathOf(given) / below)) +
           std::string(kPageExtension);
  }
  fs::path page =
      platform::PathOf(*line.outputDir) / KeptUnderOutputFolder(platform::PathOf(given));
  if (!below.empty()) page /= below;
  return platform::Utf8Of(page.lexically_normal()) + std::string(kPageExtension);
}

Plan PlanPages(const CommandLine& line) {
  Plan plan;
  for (const std::string& given : line.scenes) {
    // Without --recursive a folder goes to the reader like any scene, which says what it is.
    std::error_code error;
    if (!line.recursive || !fs::is_directory(platform::PathOf(given), error)) {
      plan.jobs.push_back({given, PageOf(line, given, {})});
      continue;
    }
    std::vector<fs::path> found;
    AddScenesUnder(platform::PathOf(given), {}, found, plan.failures);
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
      return platform::Utf8Of(a) < platform::Utf8Of(b);
    });
    for (const fs::path& below : found) {
      plan.jobs.push_back(
          {platform::Utf8Of(platform::PathOf(given) / below), PageOf(line, given, below)});
    }
  }
  if (!line.outputDir) return plan;
  std::map<std::string, const std::string*> sceneOfPage;
  for (const Job& job : plan.jobs) {
    auto [earlier, isNew] = sceneOfPage.emplace(job.page, &job.scene);
    if (!isNew) {
      plan.problem = platform::PrintableText(job.page) + ": the page of both " +
                     platform::PrintableText(*earlier->second) + " and " +
                     platform::PrintableText(job.scene);
      return plan;
    }
  }
  return plan;
}

// One line on `err`: the program, the path the error concerns (when there is one), what
// went wrong and its number.
void Report(std::ostream& err, std::string_view path, const platform::Error& error) {
  err << kProgramName << ": ";
  if (!path.empty()) err << platform::PrintableText(path) << ": ";
  err << error.Description() << " (error " << error.Number() << ")\n";
}

// Standard error of a run: a line for each failure and, on a terminal once the run has
// taken a while, a progress line that is rewritten in place and cleared before other text.
class Console {
 public:
  Console(std::ostream& err, const ConsoleOptions& options, std::size_t total)
      : err_(err), options_(options), total_(total) {}

  void ShowFailure(std::string_view path, const platform::Error& error) {
    ClearProgress();
    Report(err_, path, error);
  }

  void ShowProgress(std::size_t done) {
    if (!options_.isTerminal || Elapsed() < options_.progressDelay) return;
    err_ << "\r" << kProgramName << ": " << done << " of " << total_ << " scenes\x1b[K"
         << std::flush;
    progressShown_ = true;
  }

  void ShowSummary(std::size_t written, std::size_t failed) {
    ClearProgress();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s",
                  std::chrono::duration<double>(Elapsed()).count());
    err_ << kProgramName << ": " << written << (written == 1 ? " page" : " pages") << " written, "
         << failed << " failed, " << seconds << "\n";
  }

 private:
  std::chrono::steady_clock::duration Elapsed() const {
    return std::chrono::steady_clock::now() - start_;
  }
  void ClearProgress() {
    if (progressShown_) err_ << "\r\x1b[K";
    progressShown_ = false;
  }

  std::ostream& err_;
  ConsoleOptions options_;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool progressShown_ = false;
};

std::string FolderOf(const std::string& page) {
  const fs::path folder = platform::PathOf(page).parent_path();
  return folder.empty() ? "." : platform::Utf8Of(folder);
}

std::string StyleSheetIn(const std::string& folder) {
  return platform::Utf8Of(platform::PathOf(folder) / modCSS::kStyleSheetFileName);
}

// Copies the program folder's stylesheet into the folders that receive pages, each at most
// once; a folder that has a file of that name keeps it.
class StyleSheetCopies {
 public:
  void Into(const std::string& folder) {
    if (!done_.insert(folder).second) return;
    if (!styleSheet_) {
      styleSheet_ = platform::ReadWholeFile(platform::FindProgramFile(modCSS::kStyleSheetFileName));
    }
    platform::WriteNewFile(StyleSheetIn(folder), *styleSheet_);
  }

 private:
  std::optional<std::string> styleSheet_;
  std::set<std::string> done_;
};

void CreateFolders(const std::string& folder) {
  std::error_code error;
  fs::create_directories(platform::PathOf(folder), error);
  if (error) platform::RaiseSystemError(error, folder);
}

}  // namespace

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const ConsoleOptions& options) {
  ParseResult parsed = Parse(args);
  if (!parsed.problem.empty()) {
    err << kProgramName << ": " << parsed.problem << "\n" << kUsage;
    return 2;
  }
  const CommandLine& line = parsed.commandLine;
  if (line.help) {
    // A help text that cannot be written (to a full disk, say) is no success.
    if (!(out << kUsage << std::flush)) {
      err << kProgramName << ": cannot write to standard output\n";
      return 1;
    }
    return 0;
  }
  if (line.version) {
    out << kProgramName << " " << VELMORA_VERSION << "\n";
    return 0;
  }

  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    Report(err, error.Source(), error);
    return 1;
  }

  Plan plan;
  try {
    plan = PlanPages(line);
  } catch (const platform::Error& error) {
    // A name the system cannot take as a path (error 52).
    Report(err, error.Source(), error);
    return 1;
  }
  if (!plan.problem.empty()) {
    err << kProgramName << ": " << plan.problem << "\n";
    return 2;
  }
  Console console(err, options, plan.jobs.size());
  for (const platform::Error& failure : plan.failures)
    console.ShowFailure(failure.Source(), failure);
  StyleSheetCopies copies;
  std::size_t written = 0;
  for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
    const Job& job = plan.jobs[i];
    const std::string folder = FolderOf(job.page);
    try {
      if (IsUnmatchedPattern(job.scene)) {
        platform::Raise(platform::ErrorNumber::FileNotFound, job.scene);
      }
      if (line.outputDir) CreateFolders(folder);
      modMain::RunConversion(job.scene, job.page, line.style);
      if (line.copyStyleSheet) copies.Into(folder);
      ++written;
    } catch (const platform::Error& error) {
      // A failure of the page's folder or its stylesheet names that; any other is the run's.
      const std::string& source = error.Source();
      const bool aboutFolder = source == folder || source == StyleSheetIn(folder);
      console.ShowFailure(
          aboutFolder ? source : modMain::FailedRunPath(error, job.scene, job.page), error);
    }
    console.ShowProgress(i + 1);
  }
  const std::size_t failed = plan.jobs.size() - written + plan.failures.size();
  if (plan.jobs.size() > 1) console.ShowSummary(written, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace shell
