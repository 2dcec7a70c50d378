#include "shell/ConvertPlan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>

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
  return platform::LastNameOf(platform::AbsolutePathOf(given));
}

// The page of the scene `below` (empty for a scene named itself) under the argument `given`,
// named after the file that the system opens for `given`.
std::string PageOf(const ConvertOptions& options, const std::string& given,
                   const std::string& below) {
  if (options.output && !options.outputDir) return *options.output;
  const std::string opened = platform::ResolvedNameOf(given);
  if (!options.outputDir) {
    return (below.empty() ? opened : platform::JoinPath(opened, below)) +
           std::string(kPageExtension);
  }
  std::string page = platform::JoinPath(*options.outputDir, KeptUnderOutputFolder(opened));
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
          .copyStyleSheet = options.copyStyleSheet,
          .pageByDefault = !options.output && !options.outputDir,
          .refusal = std::nullopt};
}

// What a file of the run is in the file system: its identity where it exists, else the path
// that links lead to; two files with equal keys are one.
struct FileKey {
  std::optional<platform::FileIdentity> identity;
  std::string writtenPath;  // only without an identity
  friend bool operator<(const FileKey& a, const FileKey& b) {
    const auto tie = [](const FileKey& key) {
      return std::tuple(key.identity.has_value(), key.identity ? key.identity->device : 0,
                        key.identity ? key.identity->file : 0, std::string_view(key.writtenPath));
    };
    return tie(a) < tie(b);
  }
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

FileKey KeyOf(const std::string& path) {
  if (std::optional<platform::FileIdentity> identity =
          platform::IdentityOfFile(platform::PathOf(path))) {
    return {identity, {}};
  }
  return {std::nullopt, platform::WrittenPathOf(path)};
}

// The problem of two jobs with one page, naming the page and both scenes; empty when every
// page is another.
std::string SharedPageOf(const std::vector<ConvertJob>& jobs, const std::vector<FileKey>& pages) {
  std::map<FileKey, std::string_view> sceneOfPage;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    auto [earlier, isNew] = sceneOfPage.emplace(pages[i], jobs[i].scene);
    if (!isNew) {
      return platform::PrintableText(jobs[i].page) + ": the page of both " +
             platform::PrintableText(earlier->second) + " and " +
             platform::PrintableText(jobs[i].scene);
    }
  }
  return {};
}

void Refuse(ConvertJob& job, const char* description) {
  job.refusal = platform::Error(platform::ErrorNumber::PathFileAccessError, job.page, description);
}

// Refuses each page that is the scene of another job: the scene would be gone before it is
// read, or its page made of the page. A page that is its own scene is refused as it is
// written.
void RefusePagesOverOtherScenes(std::vector<ConvertJob>& jobs, const std::vector<FileKey>& pages) {
  std::vector<FileKey> scenes;
  for (const ConvertJob& job : jobs) scenes.push_back(KeyOf(job.scene));
  const std::set<FileKey> anyScene(scenes.begin(), scenes.end());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (pages[i] == scenes[i] || !anyScene.contains(pages[i])) continue;
    Refuse(jobs[i], "The page would replace another scene of the run");
  }
}

// Whether `path` lies below `folder`, both as WrittenPathOf gives them.
bool LiesBelow(const std::string& path, const std::string& folder) {
  const fs::path relative =
      platform::LexicalPathOf(path).lexically_relative(platform::LexicalPathOf(folder));
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Refuses each page that links lead outside the output folder (itself followed, so that it
// may be a link): through a linked folder on the way, or a page that is a link.
void RefusePagesOutside(const std::string& outputDir, std::vector<ConvertJob>& jobs) {
  const std::string folder = platform::WrittenPathOf(outputDir);
  for (ConvertJob& job : jobs) {
    if (job.refusal || LiesBelow(platform::WrittenPathOf(job.page), folder)) continue;
    Refuse(job, "Page would be written outside the output folder");
  }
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
  std::vector<FileKey> pages;
  for (const ConvertJob& job : plan.jobs) pages.push_back(KeyOf(job.page));
  if (options.outputDir) {
    plan.problem = SharedPageOf(plan.jobs, pages);
    RefusePagesOutside(*options.outputDir, plan.jobs);
  }
  RefusePagesOverOtherScenes(plan.jobs, pages);
  return plan;
}

bool JobsMayMeet(const std::vector<ConvertJob>& jobs) {
  return std::any_of(jobs.begin(), jobs.end(), JobMayMeetOthers);
}

}  // namespace shell
