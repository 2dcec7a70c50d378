#include "shell/SitePages.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "convert/PageWriter.h"
#include "convert/SceneFacts.h"
#include "convert/modCSS.h"
#include "convert/modVELMORA.h"
#include "platform/FileSystemObject.h"
#include "platform/NewFile.h"
#include "platform/Path.h"
#include "platform/TextOutputFile.h"
#include "platform/Workers.h"
#include "shell/modMain.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The first pass reads a scene in batches small enough to stay in the processor's cache.
constexpr std::size_t kFactsBatchBytes = std::size_t{16} << 10;

// The picture file names that may stand beside a scene, by their ends, in the order looked for.
constexpr std::string_view kPictureEnds[] = {".png", ".jpg", ".jpeg"};

// True when `path` lies at or below `folder`, both normal.
bool IsWithin(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// The picture beside `scene` ("a.pov" has "a.png" or "a.jpg"); empty when it has none.
fs::path PictureOf(const std::string& scene) {
  for (std::string_view end : kPictureEnds) {
    fs::path picture = platform::PathOf(scene);
    picture.replace_extension(platform::PathOf(end));
    std::error_code error;
    if (fs::is_regular_file(picture, error)) return picture;
  }
  return {};
}

// An index page being written, line by line, in the pages' code page.
class IndexText {
 public:
  void Line(std::string_view markup) { text_.append(markup).append(platform::kLineEnd); }
  void Raw(std::string_view markup) { text_.append(markup); }
  void Text(std::string_view text) { convert::AppendEscapedText(text_, text); }
  void Head(std::string_view styleHref, std::string_view title) {
    convert::AppendDocumentHead(text_, styleHref, title, kIndexMark);
  }
  void Link(std::string_view href, std::string_view text) {
    Raw("<a href=\"");
    Raw(href);
    Raw("\">");
    Text(text);
    Raw("</a>");
  }
  const std::string& Page() const { return text_; }

 private:
  std::string text_;
};

// Whether the index.html at `path` may be written: there is none, or a run wrote it.
bool MayWriteIndex(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return true;
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
  return platform::ReadWholeFile(platform::Utf8Of(path)).find(kIndexMark) != std::string::npos;
}

// What an index page lists, for one folder.
struct IndexFolder {
  std::vector<std::size_t> jobs;  // the pages in it, in plan order
  std::set<fs::path> folders;     // the folders below it that have an index
};

// Writes the index pages of a site, and copies the pictures they show.
class IndexWriter {
 public:
  using IncludedBy = std::vector<std::vector<std::size_t>>;

  // For the scenes `scenes`, whose pages are at the normal paths `pages`, under `root`.
  IndexWriter(const ConvertPlan& plan, const ConvertOptions& options,
              const std::vector<convert::SiteScene>& scenes, const std::vector<fs::path>& pages,
              const fs::path& root, const IncludedBy& includedBy)
      : plan_(plan),
        options_(options),
        scenes_(scenes),
        pages_(pages),
        root_(root),
        includedBy_(includedBy),
        hrefs_(scenes.size()) {}

  // Which scenes include each of `scenes`.
  static IncludedBy IncludersOf(const std::vector<convert::SiteScene>& scenes) {
    IncludedBy includedBy(scenes.size());
    for (std::size_t scene = 0; scene < scenes.size(); ++scene) {
      for (const std::size_t included : IncludesOf(scenes, scene)) {
        includedBy[included].push_back(scene);
      }
    }
    return includedBy;
  }

  // Writes the index of `folder`, unless one is there that no run wrote.
  void Write(const fs::path& folder, const IndexFolder& listed) {
    const fs::path path = folder / platform::PathOf(kIndexFileName);
    if (!MayWriteIndex(path)) return;
    index_ = platform::Utf8Of(path);
    folder_ = folder;
    pictures_.clear();
    for (const std::size_t job : listed.jobs) pictures_[job] = CopiedPicture(job);
    IndexText page;
    Head(page, folder);
    if (folder != root_) {
      page.Raw("<p class=\"up\">");
      page.Link("../index.html", "Up: the folder above");
      page.Line("</p>");
    }
    if (!listed.folders.empty()) {
      page.Line("<h2>Folders</h2>");
      page.Line("<ul class=\"folders\">");
      for (const fs::path& below : listed.folders) {
        const std::string name = platform::Utf8Of(below.filename());
        page.Raw("<li>");
        page.Link(convert::RelativeHref(folder_, below / kIndexFileName), name + "/");
        page.Line("</li>");
      }
      page.Line("</ul>");
    }
    if (!listed.jobs.empty()) Files(page, listed.jobs);
    page.Line("</body>");
    page.Line("</html>");
    platform::TextOutputFile file(index_);
    file.Write(page.Page());
    file.Commit();
  }

 private:
  // The scenes of the site that `scene` includes, each once, in the order first included.
  static std::vector<std::size_t> IncludesOf(const std::vector<convert::SiteScene>& scenes,
                                             std::size_t scene) {
    std::vector<std::size_t> included;
    if (!scenes[scene].facts) return included;
    for (const convert::SceneFact& fact : scenes[scene].facts->facts) {
      if (fact.kind != convert::FactKind::Include || fact.scene == convert::kNoScene) continue;
      if (std::find(included.begin(), included.end(), fact.scene) == included.end()) {
        included.push_back(fact.scene);
      }
    }
    return included;
  }

  void Head(IndexText& page, const fs::path& folder) const {
    const fs::path relative = folder.lexically_relative(root_);
    const std::string title =
        relative == "." ? std::string("Index") : "Index of " + convert::GenericUtf8(relative);
    page.Head(StyleHref(), title);
    page.Line("<body class=\"index\">");
    page.Raw("<h1>");
    page.Text(title);
    page.Line("</h1>");
  }

  // The stylesheet the index links: the site's at the root, or what --style names.
  std::string StyleHref() const {
    if (!options_.siteStyleSheet) return options_.style;
    return convert::RelativeHref(folder_,
                                 root_ / platform::PathOf(modCSS::kSiteStyleSheetFileName));
  }

  void Files(IndexText& page, const std::vector<std::size_t>& jobs) {
    page.Line("<h2>Files</h2>");
    page.Line("<table class=\"files\">");
    page.Line(
        "<tr><th>File</th><th>Lines</th><th>Bytes</th><th>Declares</th><th>Includes</th>"
        "<th>Included by</th></tr>");
    for (const std::size_t job : jobs) File(page, job);
    page.Line("</table>");
  }

  void File(IndexText& page, std::size_t job) {
    const convert::SiteScene& scene = scenes_[job];
    const std::string href = PageHrefOf(job);
    page.Raw("<tr><td>");
    page.Link(href, platform::Utf8Of(platform::PathOf(scene.path).filename()));
    if (const std::string& picture = pictures_.at(job); !picture.empty()) {
      page.Raw("<br><img class=\"picture\" src=\"");
      page.Raw(convert::RelativeHref(folder_, convert::FullNormalPath(picture)));
      page.Raw("\" alt=\"\">");
    }
    page.Raw("</td><td>");
    if (scene.facts) page.Text(std::to_string(scene.facts->lines));
    page.Raw("</td><td>");
    if (scene.facts) page.Text(std::to_string(scene.facts->bytes));
    page.Raw("</td><td>");
    Declarations(page, job, href);
    page.Raw("</td><td>");
    Includes(page, job);
    page.Raw("</td><td>");
    Scenes(page, includedBy_[job]);
    page.Line("</td></tr>");
  }

  // The macros and objects the scene declares outside any macro, each linked to its line.
  void Declarations(IndexText& page, std::size_t job, const std::string& href) {
    if (!scenes_[job].facts) return;
    bool first = true;
    for (const convert::SceneFact& fact : scenes_[job].facts->facts) {
      const bool macro = fact.kind == convert::FactKind::Macro;
      if (!macro && !fact.object) continue;
      if (!first) page.Raw(", ");
      first = false;
      page.Link(href + "#L" + std::to_string(fact.spot.line), fact.name);
      page.Text(macro ? " (macro)" : " (object)");
    }
  }

  // What the scene includes: the scenes of the site linked to their pages, then the names of
  // the files that are none, as they are written.
  void Includes(IndexText& page, std::size_t job) {
    Scenes(page, IncludesOf(scenes_, job));
    if (!scenes_[job].facts) return;
    std::vector<std::string_view> others;
    for (const convert::SceneFact& fact : scenes_[job].facts->facts) {
      if (fact.kind != convert::FactKind::Include || fact.scene != convert::kNoScene) continue;
      if (std::find(others.begin(), others.end(), fact.name) != others.end()) continue;
      if (!others.empty() || !IncludesOf(scenes_, job).empty()) page.Raw(", ");
      others.push_back(fact.name);
      page.Text(fact.name);
    }
  }

  void Scenes(IndexText& page, const std::vector<std::size_t>& scenes) {
    bool first = true;
    for (const std::size_t scene : scenes) {
      if (!first) page.Raw(", ");
      first = false;
      page.Link(PageHrefOf(scene),
                platform::Utf8Of(platform::PathOf(scenes_[scene].path).filename()));
    }
  }

  // The reference to the page of `scene`, made once for the index.
  const std::string& PageHrefOf(std::size_t scene) {
    std::optional<std::string>& href = hrefs_[scene];
    if (!href) href = convert::RelativeHref(folder_, pages_[scene]);
    return *href;
  }

  // Where the picture of job `job` is copied to: beside its page.
  std::string PictureCopyOf(std::size_t job, const fs::path& picture) const {
    return platform::Utf8Of(pages_[job].parent_path() / picture.filename());
  }

  // Copies the job's picture beside its page, unless a file of that name is there; answers
  // where the copy is, nothing when the scene has no picture.
  std::string CopiedPicture(std::size_t job) const {
    const fs::path picture = PictureOf(plan_.jobs[job].scene);
    if (picture.empty()) return {};
    const std::string copy = PictureCopyOf(job, picture);
    if (convert::FullNormalPath(copy) != convert::FullNormalPath(platform::Utf8Of(picture))) {
      platform::WriteNewFile(copy, platform::ReadWholeFile(platform::Utf8Of(picture)));
    }
    return copy;
  }

  const ConvertPlan& plan_;
  const ConvertOptions& options_;
  const std::vector<convert::SiteScene>& scenes_;
  const std::vector<fs::path>& pages_;
  const fs::path& root_;
  const IncludedBy& includedBy_;
  std::vector<std::optional<std::string>> hrefs_;  // to each scene's page, once made
  fs::path folder_;                                // the folder of the index being written
  std::string index_;                              // the index page being written
  std::map<std::size_t, std::string> pictures_;    // of the index's jobs: their copies
};

}  // namespace

bool NeedsSite(const ConvertOptions& options) {
  return options.linkIncludes || options.linkNames || options.index;
}

void CheckLibraryPaths(const ConvertOptions& options) {
  for (const std::string& library : options.libraryPaths) {
    std::error_code error;
    if (!fs::is_directory(platform::PathOf(library), error)) {
      platform::Raise(platform::ErrorNumber::PathNotFound, library);
    }
  }
}

SitePages::SitePages(const ConvertPlan& plan, const ConvertOptions& options,
                     const convert::ConversionPolicy& policy)
    : plan_(plan), options_(options), pipeline_(policy.scenes), scenes_(plan.jobs.size()) {
  const modVELMORA::HighlighterDefinition definition(modMain::objWordLists);
  for (std::size_t job = 0; job < plan.jobs.size(); ++job) {
    scenes_[job].path = plan.jobs[job].scene;
    scenes_[job].page = plan.jobs[job].page;
  }
  const convert::IncludeFinder includes(scenes_, options.libraryPaths);
  std::vector<std::size_t> inFlight(policy.scenes.slotCount);
  std::size_t next = 0;
  platform::RunPipeline(
      policy.scenes,
      [&](std::size_t slot) {
        if (next == plan.jobs.size()) return false;
        inFlight[slot] = next++;
        return true;
      },
      [&](std::size_t slot) {
        const ConvertJob& job = plan.jobs[inFlight[slot]];
        convert::SiteScene& scene = scenes_[inFlight[slot]];
        if (job.refusal || IsUnmatchedPattern(job.scene)) return;
        try {
          scene.facts = convert::ReadSceneFacts(definition, job.scene, kFactsBatchBytes);
        } catch (const platform::Error&) {
          // The scene's own conversion meets the same failure and tells it.
          scene.facts.reset();
        }
        includes.Settle(scene);
      },
      [](std::size_t) {});
  convert::ForgetUnreadIncludes(scenes_);
}

std::vector<convert::TextLink> SitePages::LinksOf(std::size_t job) const {
  return convert::LinksOf(scenes_, job,
                          {.includes = options_.linkIncludes, .names = options_.linkNames});
}

void SitePages::WriteIndexes(const std::vector<bool>& written,
                             const std::function<void(const platform::Error&)>& fail) const {
  if (!options_.index || !options_.outputDir) return;
  const fs::path root = convert::FullNormalPath(*options_.outputDir);
  std::map<fs::path, IndexFolder> folders;
  folders[root];
  std::vector<fs::path> pages;
  for (const ConvertJob& job : plan_.jobs) pages.push_back(convert::FullNormalPath(job.page));
  for (std::size_t job = 0; job < plan_.jobs.size(); ++job) {
    if (!written[job]) continue;
    fs::path folder = pages[job].parent_path();
    if (!IsWithin(folder, root)) continue;
    folders[folder].jobs.push_back(job);
    for (; folder != root; folder = folder.parent_path())
      folders[folder.parent_path()].folders.insert(folder);
  }
  // Each index on any thread; the failures told in the order of the folders.
  const IndexWriter::IncludedBy includedBy = IndexWriter::IncludersOf(scenes_);
  const std::vector<std::pair<const fs::path, IndexFolder>*> indexes = [&] {
    std::vector<std::pair<const fs::path, IndexFolder>*> all;
    for (auto& folder : folders) all.push_back(&folder);
    return all;
  }();
  std::vector<std::size_t> inFlight(pipeline_.slotCount);
  std::vector<std::optional<platform::Error>> failures(indexes.size());
  std::size_t next = 0;
  platform::RunPipeline(
      pipeline_,
      [&](std::size_t slot) {
        if (next == indexes.size()) return false;
        inFlight[slot] = next++;
        return true;
      },
      [&](std::size_t slot) {
        const auto& [folder, listed] = *indexes[inFlight[slot]];
        try {
          IndexWriter(plan_, options_, scenes_, pages, root, includedBy).Write(folder, listed);
        } catch (const platform::Error& error) {
          failures[inFlight[slot]] = error;
        }
      },
      [&](std::size_t slot) {
        if (failures[inFlight[slot]]) fail(*failures[inFlight[slot]]);
      });
}

}  // namespace shell
