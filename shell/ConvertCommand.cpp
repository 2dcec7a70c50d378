#include "shell/ConvertCommand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "convert/modCSS.h"
#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "platform/NewFile.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "shell/ConvertOptions.h"
#include "shell/ConvertPlan.h"
#include "shell/modMain.h"

namespace shell {
namespace {

constexpr std::string_view kProgramName = "velmora-convert";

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

// Copies the program folder's stylesheet to the stylesheets of the folders that receive
// pages, each at most once; a folder that has a file of that name keeps it.
class StyleSheetCopies {
 public:
  void Into(const std::string& styleSheet) {
    if (!done_.insert(styleSheet).second) return;
    if (!styleSheet_) {
      styleSheet_ = platform::ReadWholeFile(platform::FindProgramFile(modCSS::kStyleSheetFileName));
    }
    platform::WriteNewFile(styleSheet, *styleSheet_);
  }

 private:
  std::optional<std::string> styleSheet_;
  std::set<std::string> done_;
};

void CreateFolders(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(platform::PathOf(folder), error);
  if (error) platform::RaiseSystemError(error, folder);
}

// Converts the scene of `job`, raising what fails.
void RunJob(const ConvertJob& job, StyleSheetCopies& copies) {
  if (IsUnmatchedPattern(job.scene))
    platform::Raise(platform::ErrorNumber::FileNotFound, job.scene);
  if (job.makeFolder) CreateFolders(job.folder);
  modMain::RunConversion(job.scene, job.page, job.style);
  if (job.copyStyleSheet) copies.Into(job.styleSheet);
}

// The path that a failed job's `error` concerns: the page's folder or its stylesheet when it
// names that, the run's otherwise.
const std::string& FailedJobPath(const platform::Error& error, const ConvertJob& job) {
  const std::string& source = error.Source();
  if (source == job.folder || source == job.styleSheet) return source;
  return modMain::FailedRunPath(error, job.scene, job.page);
}

// Runs the jobs of `plan`, showing each failure as it comes; returns how many failed.
std::size_t RunPlan(const ConvertPlan& plan, std::ostream& err, const ConsoleOptions& options) {
  Console console(err, options, plan.jobs.size());
  for (const platform::Error& failure : plan.failures)
    console.ShowFailure(failure.Source(), failure);
  StyleSheetCopies copies;
  std::size_t written = 0;
  for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
    try {
      RunJob(plan.jobs[i], copies);
      ++written;
    } catch (const platform::Error& error) {
      console.ShowFailure(FailedJobPath(error, plan.jobs[i]), error);
    }
    console.ShowProgress(i + 1);
  }
  const std::size_t failed = plan.jobs.size() - written + plan.failures.size();
  if (plan.jobs.size() > 1) console.ShowSummary(written, failed);
  return failed;
}

// Writes the text of --help or --version; 1 when it cannot be written (to a full disk,
// say), which is no success.
int ShowText(std::ostream& out, std::ostream& err, std::string_view text) {
  if (out << text << std::flush) return 0;
  err << kProgramName << ": cannot write to standard output\n";
  return 1;
}

}  // namespace

int RunConvertCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const ConsoleOptions& options) {
  const ParsedConvertOptions parsed = ParseConvertOptions(args);
  if (!parsed.problem.empty()) {
    err << kProgramName << ": " << parsed.problem << "\n" << ConvertUsage();
    return 2;
  }
  const ConvertOptions& line = parsed.options;
  if (line.help) return ShowText(out, err, ConvertUsage());
  if (line.version) return ShowText(out, err, std::string(kProgramName) + " " VELMORA_VERSION "\n");

  try {
    modMain::Main();
  } catch (const platform::Error& error) {
    Report(err, error.Source(), error);
    return 1;
  }

  ConvertPlan plan;
  try {
    plan = PlanConversions(line);
  } catch (const platform::Error& error) {
    // A name the system cannot take as a path (error 52).
    Report(err, error.Source(), error);
    return 1;
  }
  if (!plan.problem.empty()) {
    err << kProgramName << ": " << plan.problem << "\n";
    return 2;
  }
  return RunPlan(plan, err, options) == 0 ? 0 : 1;
}

}  // namespace shell
