#include "shell/ConvertPlan.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "convert/modCSS.h"
#include "platform/FolderEntries.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"  // kPathSeparator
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

// What a search for scenes finds, and the folder it leaves out: a site's own.
struct SceneSearch {
  std::vector<std::string> found;
  std::vector<platform::Error>& failures;
  std::optional<platform::FileIdentity> leftOut;

  bool LeavesOut(const fs::path& folder) const {
    return leftOut && platform::IdentityOfFile(folder) == leftOut;
  }
};

// Adds the scene files under the folder `root` joined to `below` to the search's finds, as
// paths relative to `root`. Folders reached through symbolic links are not entered; a folder
// that cannot be read is a failure and the rest are still searched.
void AddScenesUnder(const std::string& root, const std::string& below, SceneSearch& search) {
  const std::string folder = platform::JoinPath(root, below);
  std::error_code error;
  for (const platform::FolderEntry& entry : platform::EntriesOf(folder, error)) {
    const std::string name = platform::JoinPath(below, entry.name);
    if (!entry.folder) {
      if (IsSceneFileName(name)) search.found.push_back(name);
    } else if (!entry.link && !search.LeavesOut(platform::PathOf(platform::JoinPath(root, name)))) {
      AddScenesUnder(root, name, search);
    }
  }
  if (!error) return;
  try {
    platform::RaiseSystemError(error, folder);
  } catch (const platform::Error& failure) {
    search.failures.push_back(failure);
  }
}

// The part of a scene's path (or a folder's) that its pages keep under the output folder:
// the whole path when it is relative and stays below the current folder, the last name
// otherwise, so that no page lands outside the output folder.
std::string KeptUnderOutputFolder(const std::string& given) {
  if (platform::StaysBelowItsStart(given)) return platform::NormalPath(given);
  return platform::LastNameOf(platform::AbsolutePathOf(given));
}

// The path of the scene `below` (empty for a scene named itself) under the argument `given`
// as the site shows it, separated by "/": its place under --output-dir, or as given.
std::string SitePathOf(const ConvertOptions& options, const std::string& given,
                       const std::string& below) {
  const std::string kept = options.outputDir ? KeptUnderOutputFolder(given) : given;
  std::string path = platform::NormalPath(below.empty() ? kept : platform::JoinPath(kept, below));
  std::replace(path.begin(), path.end(), platform::kPathSeparator, '/');
  return path;
}

// The reference from a page at `sitePath` to the site stylesheet at the site's root.
std::string SiteStyleHrefOf(std::string_view sitePath) {
  std::string href;
  for (char c : sitePath) {
    if (c == '/') href += "../";
  }
  return href + std::string(modCSS::kSiteStyleSheetFileName);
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

ConvertJob JobOf(const ConvertOptions& options, const std::string& given,
                 const std::string& below) {
  const std::string scene = below.empty() ? given : platform::JoinPath(given, below);
  std::string page = PageOf(options, given, below);
  const std::string sitePath = SitePathOf(options, given, below);
  std::string folder = FolderOfPage(page);
  ConvertJob job{.scene = scene,
                 .page = std::move(page),
                 .style = options.style,
                 .title = options.pathTitles ? sitePath : std::string(),
                 .folder = folder,
                 .styleSheet = platform::JoinPath(folder, modCSS::kStyleSheetFileName),
                 .styleSheetFile = modCSS::kStyleSheetFileName,
                 .makeFolder = options.outputDir.has_value(),
                 .copyStyleSheet = options.copyStyleSheet,
                 .lineAnchors = options.lineAnchors,
                 .pageByDefault = !options.output && !options.outputDir,
                 .refusal = std::nullopt};
  if (options.siteStyleSheet) {
    job.style = SiteStyleHrefOf(sitePath);
    job.styleSheet = platform::JoinPath(*options.outputDir, modCSS::kSiteStyleSheetFileName);
    job.styleSheetFile = modCSS::kSiteStyleSheetFileName;
    job.copyStyleSheet = true;
  }
  return job;
}

// What a file of the run is in the file system: its identity where it exists, else the path
// that links lead to; two files with equal keys are one.
struct FileKey {
  std::optional<platform::FileIdentity> identity;
  std::string writtenPath;  // only without an identity, as the file system compares names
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
  return {std::nullopt, platform::ComparablePath(platform::WrittenPathOf(path))};
}

// Drops each job that an earlier one does already, `pages` along: the same file (by whatever
// name it is given) to the same page. A scene that is no file fails each time it is given.
void DropRepeatedJobs(std::vector<ConvertJob>& jobs, std::vector<FileKey>& pages) {
  std::set<std::tuple<std::uint64_t, std::uint64_t, FileKey>> done;
  std::vector<ConvertJob> keptJobs;
  std::vector<FileKey> keptPages;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const std::optional<platform::FileIdentity> scene =
        platform::IdentityOfFile(platform::PathOf(jobs[i].scene));
    if (scene && !done.emplace(scene->device, scene->file, pages[i]).second) continue;
    keptJobs.push_back(std::move(jobs[i]));
    keptPages.push_back(std::move(pages[i]));
  }
  jobs = std::move(keptJobs);
  pages = std::move(keptPages);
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
         platform::EqualIgnoringAsciiCase(text, modCSS::kStyleSheetFileName) ||
         platform::EqualIgnoringAsciiCase(text, modCSS::kSiteStyleSheetFileName);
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
  std::optional<platform::FileIdentity> siteFolder;
  if (options.site) siteFolder = platform::IdentityOfFile(platform::PathOf(*options.site));
  for (const std::string& given : options.scenes) {
    // Without --recursive a folder goes to the reader like any scene, which says what it is.
    std::error_code error;
    if (!options.recursive || !fs::is_directory(platform::PathOf(given), error)) {
      plan.jobs.push_back(JobOf(options, given, {}));
      continue;
    }
    SceneSearch search{.found = {}, .failures = plan.failures, .leftOut = siteFolder};
    AddScenesUnder(given, {}, search);
    std::sort(search.found.begin(), search.found.end());
    for (const std::string& below : search.found) plan.jobs.push_back(JobOf(options, given, below));
  }
  std::vector<FileKey> pages;
  for (const ConvertJob& job : plan.jobs) pages.push_back(KeyOf(job.page));
  DropRepeatedJobs(plan.jobs, pages);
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
