#include "shell/ConvertCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/ConversionPolicy.h"
#include "convert/modCSS.h"
#include "platform/Error.h"
#include "platform/FileSystemObject.h"
#include "platform/Mutex.h"
#include "platform/NewFile.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"
#include "platform/Workers.h"
#include "shell/ConvertOptions.h"
#include "shell/ConvertPlan.h"
#include "shell/SitePages.h"
#include "shell/modMain.h"

namespace shell {
namespace {

constexpr std::string_view kProgramName = "velmora-convert";

// One line on `err`: the program, the path the error concerns (when there is one), what
// went wrong and its number, and what to do about it when there is a `hint`.
void Report(std::ostream& err, std::string_view path, const platform::Error& error,
            std::string_view hint = {}) {
  err << kProgramName << ": ";
  if (!path.empty()) err << platform::PrintableText(path) << ": ";
  err << error.Description() << " (error " << error.Number() << ")";
  if (!hint.empty()) err << " (" << hint << ")";
  err << "\n";
}

// Standard error of a run: a line for each failure and, on a terminal once the run has
// taken a while, a progress line that is rewritten in place and cleared before other text.
class Console {
 public:
  Console(std::ostream& err, const ConsoleOptions& options, std::size_t total)
      : err_(err), options_(options), total_(total) {}

  void ShowFailure(std::string_view path, const platform::Error& error,
                   std::string_view hint = {}) {
    ClearProgress();
    Report(err_, path, error, hint);
  }

  void ShowProgress(std::size_t done) {
    if (!options_.isTerminal || Elapsed() < options_.progressDelay) return;
    const std::string line = std::string(kProgramName) + ": " + std::to_string(done) + " of " +
                             std::to_string(total_) + " scenes";
    // Its counts only grow, so without the escape the line needs nothing after it.
    err_ << "\r" << line << (options_.erasesWithEscape ? "\x1b[K" : "") << std::flush;
    shownLength_ = line.size();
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
    if (shownLength_ == 0) return;
    if (options_.erasesWithEscape) {
      err_ << "\r\x1b[K";
    } else {
      err_ << "\r" << std::string(shownLength_, ' ') << "\r";
    }
    shownLength_ = 0;
  }

  std::ostream& err_;
  ConsoleOptions options_;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::size_t shownLength_ = 0;  // of the progress line on show, none when 0
};

// Copies the program folder's stylesheets to the stylesheets that pages link, each at most
// once; a folder that has a file of that name keeps it.
class StyleSheetCopies {
 public:
  // Copies the program folder's file `name` to `styleSheet`.
  void Into(const std::string& styleSheet, std::string_view name) {
    if (!done_.insert(styleSheet).second) return;
    auto [text, isNew] = read_.try_emplace(std::string(name));
    if (isNew) text->second = platform::ReadWholeFile(platform::FindProgramFile(name));
    platform::WriteNewFile(styleSheet, text->second);
  }

 private:
  std::map<std::string, std::string> read_;  // the program folder's files read so far
  std::set<std::string> done_;
};

// The folders that a run makes for its pages, from any thread; those that receive no page
// are removed again at the end.
class PageFolders {
 public:
  // Makes `folder` and the folders above it that are missing; raises the error of the first
  // that cannot be made, naming that one.
  void Make(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> missing;
    for (fs::path path = platform::PathOf(folder); !path.empty() && !fs::is_directory(path, error);
         path = path.parent_path()) {
      missing.push_back(path);
      if (path == path.parent_path()) break;
    }
    for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
      // A folder that another job made meanwhile is there all the same; a file in the way
      // is a folder not found, as for a page's folder.
      if (fs::create_directories(*path, error)) {
        platform::MutexLock lock(mutex_);
        made_.push_back(platform::Utf8Of(*path));
      } else if (error) {
        platform::RaiseSystemError(error, platform::Utf8Of(*path));
      }
    }
  }

  // Removes the folders made that are empty, once no job runs: the deepest first, so that a
  // folder that held only empty ones goes too.
  void RemoveEmpty() {
    platform::MutexLock lock(mutex_);
    // Every folder is spelt from the same output folder, so one below is longer.
    std::sort(made_.begin(), made_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : made_) {
      std::error_code notEmpty;
      std::filesystem::remove(platform::PathOf(folder), notEmpty);
    }
  }

 private:
  platform::Mutex mutex_;
  std::vector<std::string> made_ GUARDED_BY(mutex_);
};

// A job on its way through the run: converted on any thread, then reported in plan order.
struct JobInFlight {
  std::size_t job = 0;
  std::optional<platform::Error> failure;  // none once its page is written
  bool folderFailed = false;               // the failure is of a folder that could not be made
};

// Converts the scene of `job` with `policy`, into its folder made by `folders`, with the
// links that `site` gives its page when there is a site; what fails is `flight`'s failure.
// Several jobs may do so at once: each touches its own scene and page alone.
void ConvertJobScene(const ConvertJob& job, const convert::ConversionPolicy& policy,
                     PageFolders& folders, const SitePages* site, JobInFlight& flight) {
  if (job.refusal) {
    flight.failure = job.refusal;
    return;
  }
  try {
    if (IsUnmatchedPattern(job.scene))
      platform::Raise(platform::ErrorNumber::FileNotFound, job.scene);
    if (job.makeFolder) {
      flight.folderFailed = true;  // until the folder is there, a failure is the folder's
      folders.Make(job.folder);
      flight.folderFailed = false;
    }
    const std::vector<convert::TextLink> links =
        site ? site->LinksOf(flight.job) : std::vector<convert::TextLink>{};
    const convert::PageLayout layout{
        .title = job.title.empty() ? convert::kDefaultTitle : std::string_view(job.title),
        .lineAnchors = job.lineAnchors,
        .links = links};
    modMain::RunConversionWithPolicy(job.scene, job.page, job.style, policy, layout);
  } catch (const platform::Error& error) {
    flight.failure = error;
  }
}

// The path that a failed job's `error` concerns: a folder or the stylesheet when it names
// that, the run's otherwise.
const std::string& FailedJobPath(const JobInFlight& flight, const ConvertJob& job) {
  const std::string& source = flight.failure->Source();
  if (flight.folderFailed || source == job.folder || source == job.styleSheet) return source;
  return modMain::FailedRunPath(*flight.failure, job.scene, job.page);
}

// What to do about a failed job: a page beside its scene in a folder the user may not write
// is better written elsewhere.
std::string_view HintFor(const JobInFlight& flight, const ConvertJob& job) {
  const platform::Error& error = *flight.failure;
  if (!job.pageByDefault || error.Number() != platform::ErrorNumber::PermissionDenied ||
      error.Source() != job.page || platform::FolderTakesNewFiles(job.folder)) {
    return {};
  }
  return "use --output or --output-dir to write elsewhere";
}

// Runs the jobs of `plan` as `policy` says, several at once where it says so, the pages
// linked and indexed as `site` says when there is a site, and shows each failure in the
// order of the jobs; returns how many failed.
std::size_t RunPlan(const ConvertPlan& plan, std::ostream& err, const ConsoleOptions& options,
                    const convert::ConversionPolicy& policy, const SitePages* site) {
  Console console(err, options, plan.jobs.size());
  std::vector<bool> written(plan.jobs.size(), false);
  for (const platform::Error& failure : plan.failures)
    console.ShowFailure(failure.Source(), failure);
  StyleSheetCopies copies;
  PageFolders folders;
  // A folder that cannot be made is told once, with the first job under it.
  std::set<std::string> failedFolders;
  std::vector<JobInFlight> inFlight(policy.scenes.slotCount);
  std::size_t next = 0;
  platform::RunPipeline(
      policy.scenes,
      [&](std::size_t slot) {
        if (next == plan.jobs.size()) return false;
        inFlight[slot] = {.job = next++, .failure = std::nullopt, .folderFailed = false};
        return true;
      },
      [&](std::size_t slot) {
        ConvertJobScene(plan.jobs[inFlight[slot].job], policy, folders, site, inFlight[slot]);
      },
      [&](std::size_t slot) {
        // The stylesheets are copied here, in order, on one thread: a folder gets its copy
        // with its first page, and only once.
        JobInFlight& done = inFlight[slot];
        const ConvertJob& job = plan.jobs[done.job];
        try {
          if (!done.failure && job.copyStyleSheet) copies.Into(job.styleSheet, job.styleSheetFile);
        } catch (const platform::Error& error) {
          done.failure = error;
        }
        if (!done.failure) {
          written[done.job] = true;
        } else if (!done.folderFailed || failedFolders.insert(done.failure->Source()).second) {
          console.ShowFailure(FailedJobPath(done, job), *done.failure, HintFor(done, job));
        }
        console.ShowProgress(done.job + 1);
      });
  folders.RemoveEmpty();
  std::size_t indexFailures = 0;
  if (site) {
    site->WriteIndexes(written, [&](const platform::Error& error) {
      console.ShowFailure(error.Source(), error);
      ++indexFailures;
    });
  }
  const auto pages = static_cast<std::size_t>(std::count(written.begin(), written.end(), true));
  const std::size_t failed = plan.jobs.size() - pages + plan.failures.size() + indexFailures;
  if (plan.jobs.size() > 1) console.ShowSummary(pages, failed);
  return failed;
}

// The policy of the run of `plan`: `given`, or the one for this machine and the plan's
// scenes; one scene at a time when its jobs may meet.
convert::ConversionPolicy PolicyOf(const ConvertPlan& plan,
                                   const std::optional<convert::ConversionPolicy>& given) {
  const auto policyFor = [&](std::size_t sceneCount) {
    return given ? *given
                 : convert::ConversionPolicy::For(sceneCount, platform::ProcessorsAvailable());
  };
  convert::ConversionPolicy policy = policyFor(plan.jobs.size());
  if (policy.scenes.workers > 0 && JobsMayMeet(plan.jobs)) {
    policy = policyFor(1);
    policy.scenes = {};
  }
  return policy;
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
                      const ConsoleOptions& options,
                      const std::optional<convert::ConversionPolicy>& policy) {
  const ParsedConvertOptions parsed = ParseConvertOptions(args);
  if (!parsed.problem.empty()) {
    err << kProgramName << ": " << parsed.problem << "\n" << ConvertUsage();
    return 2;
  }
  const ConvertOptions& line = parsed.options;
  if (line.help) return ShowText(out, err, ConvertUsage());
  if (line.version) return ShowText(out, err, std::string(kProgramName) + " " VELMORA_VERSION "\n");

  try {
    CheckLibraryPaths(line);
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
  const convert::ConversionPolicy runPolicy = PolicyOf(plan, policy);
  std::optional<SitePages> site;
  if (NeedsSite(line)) site.emplace(plan, line, runPolicy);
  return RunPlan(plan, err, options, runPolicy, site ? &*site : nullptr) == 0 ? 0 : 1;
}

}  // namespace shell
