#include "shell/ConvertPlan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

#include "convert/modCSS.h"
#include "platform/Path.h"
#include "platform/TextCodec.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPageExtension = ".html";

bool IsSceneFileName(std::string_view name) {
  const std::string extension = platform::ExtensionOf(name);
  return platform::EqualIgnoringAsciiCase(extension, ".pov") ||
         platform::EqualIgnoringAsciiCase(extension, ".inc");
}

// Adds the scene files under the folder `root` joined to `below` to `found`, as paths
// relative to `root`. Folders reached through symbolic links are not entered; a folder that
// cannot be read is a failure and the rest are still searched.
void AddScenesUnder(const std::string& root, const std::string& below,
                    std::vector<std::string>& found, std::vector<platform::Error>& failures) {
  const std::string folder = platform::JoinPath(root, below);
  std::error_code error;
  for (fs::directory_iterator entry(platform::PathOf(folder), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = platform::JoinPath(below, platform::Utf8Of(entry->path().filename()));
    std::error_code ignored;
    if (!entry->is_directory(ignored)) {
      if (IsSceneFileName(name)) found.push_back(name);
    } else if (!entry->is_symlink(ignored)) {
      AddScenesUnder(root, name, found, failures);
    }
  }
  if (!error) return;
  try {
    platform::RaiseSystemError(error, folder);
  } catch (const platform::Error& failure) {
    failures.push_back(failure);
  }
}

// The part of a scene's path (or a folder's) that its pages keep under the output folder:
// the whole path when it is relative and stays below the current folder, the last name
// otherwise, so that no page lands outside the output folder.
std::string KeptUnderOutputFolder(const std::string& given) {
  if (platform::StaysBelowItsStart(given)) return platform::NormalPath(given);
  std::error_code error;
  const fs::path absolute = fs::absolute(platform::PathOf(given), error);
  return platform::LastNameOf(platform::NormalPath(platform::Utf8Of(absolute)));
}

// The page of the scene `below` (empty for a scene named itself) under the argument `given`.
std::string PageOf(const ConvertOptions& options, const std::string& given,
                   const std::string& below) {
  if (!options.outputDir) {
    if (options.output) return *options.output;
    return (below.empty() ? given : platform::JoinPath(given, below)) + std::string(kPageExtension);
  }
  std::string page = platform::JoinPath(*options.outputDir, KeptUnderOutputFolder(given));
  if (!below.empty()) page = platform::JoinPath(page, below);
  return platform::NormalPath(page) + std::string(kPageExtension);
}

// The folder of `page`, "." for a page in the current one.
std::string FolderOfPage(const std::string& page) {
  std::string folder = platform::FolderOfPath(page);
  return folder.empty() ? std::string(".") : folder;
}

ConvertJob JobOf(const ConvertOptions& options, std::string scene, std::string page) {
  std::string folder = FolderOfPage(page);
  std::string styleSheet = platform::JoinPath(folder, modCSS::kStyleSheetFileName);
  return {.scene = std::move(scene),
          .page = std::move(page),
          .style = options.style,
          .folder = std::move(folder),
          .styleSheet = std::move(styleSheet),
          .makeFolder = options.outputDir.has_value(),
          .copyStyleSheet = options.copyStyleSheet};
}

// The problem of two jobs with one page, naming the page and both scenes; empty when every
// page is another.
std::string SharedPageOf(const std::vector<ConvertJob>& jobs) {
  std::map<std::string_view, std::string_view> sceneOfPage;
  for (const ConvertJob& job : jobs) {
    auto [earlier, isNew] = sceneOfPage.emplace(job.page, job.scene);
    if (!isNew) {
      return platform::PrintableText(job.page) + ": the page of both " +
             platform::PrintableText(earlier->second) + " and " +
             platform::PrintableText(job.scene);
    }
  }
  return {};
}

// Whether `name` may be a file that a run writes: a page, or a folder's stylesheet.
bool IsOutputFileName(const fs::path& name) {
  const std::string text = platform::Utf8Of(name);
  return platform::EqualIgnoringAsciiCase(platform::ExtensionOf(text), kPageExtension) ||
         platform::EqualIgnoringAsciiCase(text, modCSS::kStyleSheetFileName);
}

// Whether the file that `scene` names, through any links, may be one that a run writes; a
// link that cannot be read is taken to be one.
bool MayBeWrittenByTheRun(fs::path scene) {
  constexpr int kMostLinks = 40;  // as many as the system follows
  for (int link = 0; link <= kMostLinks; ++link) {
    if (IsOutputFileName(scene.filename())) return true;
    std::error_code error;
    if (!fs::is_symlink(scene, error)) return false;
    fs::path target = fs::read_symlink(scene, error);
    if (error) return true;
    scene = scene.parent_path() / target;  // an absolute target stands alone
  }
  return true;
}

// Whether `job` may read what another job writes, or write what another reads.
bool JobMayMeetOthers(const ConvertJob& job) {
  std::error_code error;
  return MayBeWrittenByTheRun(platform::PathOf(job.scene)) ||
         fs::is_symlink(platform::PathOf(job.page), error);
}

}  // namespace

ConvertPlan PlanConversions(const ConvertOptions& options) {
  ConvertPlan plan;
  for (const std::string& given : options.scenes) {
    // Without --recursive a folder goes to the reader like any scene, which says what it is.
    std::error_code error;
    if (!options.recursive || !fs::is_directory(platform::PathOf(given), error)) {
      plan.jobs.push_back(JobOf(options, given, PageOf(options, given, {})));
      continue;
    }
    std::vector<std::string> found;
    AddScenesUnder(given, {}, found, plan.failures);
    std::sort(found.begin(), found.end());
    for (const std::string& below : found) {
      plan.jobs.push_back(
          JobOf(options, platform::JoinPath(given, below), PageOf(options, given, below)));
    }
  }
  if (options.outputDir) plan.problem = SharedPageOf(plan.jobs);
  return plan;
}

bool JobsMayMeet(const std::vector<ConvertJob>& jobs) {
  return std::any_of(jobs.begin(), jobs.end(), JobMayMeetOthers);
}

}  // namespace shell
