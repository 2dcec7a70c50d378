/*
 * Turns the facts of scenes into links by replaying them. SettleIncludes has to run first: it
 * matches each included name to a scene's index by path, then drops the indexes of scenes without
 * facts, so that a reading can follow those left without checking. LinksOf then walks the page's
 * facts in order and steps into included scenes, keeping one table of names for the current macro
 * and one for the rest. A use is looked up at the point where it stands, so later definitions do
 * not affect it.
 */
#include "convert/SiteLinks.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "convert/PageWriter.h"
#include "platform/Error.h"
#include "platform/Path.h"

namespace convert {
namespace {

namespace fs = std::filesystem;

// "/" stays plain because it parts the folders; "#" does not, or the rest of a file name would be
// taken for a fragment.
bool IsPlainInHref(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

std::string PercentEncoded(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative; as unsigned it is written %C3.
    const auto byte = static_cast<unsigned char>(c);
    if (IsPlainInHref(byte)) {
      encoded.push_back(c);
    } else {
      AppendPercentEncoded(encoded, byte);
    }
  }
  return encoded;
}

// Where a name was last given a value: the scene and its line.
struct Binding {
  std::size_t scene = kNoScene;
  std::uint64_t line = 0;
};
using Bindings = std::unordered_map<std::string, Binding>;

// Reads a scene for its page's links as POV-Ray reads it: each name's latest definition is
// the one in effect, a macro's parameters and locals only inside it, an included file's own
// locals only inside that file, and an included file is read where it is included (but not
// again inside itself: a cycle of includes is read once round).
class PageReading {
 public:
  PageReading(const std::vector<SiteScene>& scenes, std::size_t page, SiteLinkKinds kinds)
      : scenes_(scenes),
        page_(page),
        kinds_(kinds),
        reading_(scenes.size(), false),
        hrefs_(scenes.size()) {}

  // Moves the links out, so a reading serves for one call.
  std::vector<TextLink> Links() {
    Read(page_);
    return std::move(links_);
  }

 private:
  void Read(std::size_t scene) {
    reading_[scene] = true;
    // The page stays marked as being read until the end, so no cycle brings it back here and its
    // own facts are replayed once.
    const bool own = scene == page_;
    for (const SceneFact& fact : scenes_[scene].facts->facts) {
      own ? Own(fact) : Included(scene, fact);
    }
    // Cleared so that a later include of the same file is read again and its definitions take
    // effect anew.
    reading_[scene] = false;
  }

  void Own(const SceneFact& fact) {
    const Binding here{page_, fact.spot.line};
    switch (fact.kind) {
      case FactKind::Declare:
      case FactKind::FileLocal:
      case FactKind::Macro: globals_[fact.name] = here; break;
      case FactKind::MacroLocal:
      case FactKind::Parameter: macro_[fact.name] = here; break;
      case FactKind::MacroEnd: macro_.clear(); break;
      case FactKind::Undef:
        // Inside a macro the local or parameter goes first, which uncovers a global of the same
        // name; the global is erased only when there is none.
        if (macro_.erase(fact.name) == 0) globals_.erase(fact.name);
        break;
      case FactKind::Use:
        if (kinds_.names) LinkUse(fact);
        break;
      case FactKind::Include:
        if (kinds_.includes && fact.scene != kNoScene) {
          links_.push_back(LinkTo(fact.spot, fact.scene));
        }
        // Read even when includes get no links, since later names may be defined there.
        ReadIncluded(fact);
        break;
    }
  }

  // Adds no links, as the text is another page's. Macro facts are passed over, MacroEnd too: the
  // #include may stand inside a macro of the page, whose bindings must outlast it.
  void Included(std::size_t scene, const SceneFact& fact) {
    switch (fact.kind) {
      case FactKind::Declare:
      case FactKind::Macro: globals_[fact.name] = {scene, fact.spot.line}; break;
      case FactKind::Undef: globals_.erase(fact.name); break;
      case FactKind::Include: ReadIncluded(fact); break;
      default: break;
    }
  }

  void ReadIncluded(const SceneFact& include) {
    if (include.scene != kNoScene && !reading_[include.scene]) Read(include.scene);
  }

  void LinkUse(const SceneFact& use) {
    auto found = macro_.find(use.name);
    if (found == macro_.end()) {
      found = globals_.find(use.name);
      // A name without a definition in effect gets no link.
      if (found == globals_.end()) return;
    }
    const Binding& binding = found->second;
    const std::string line = "#L" + std::to_string(binding.line);
    if (binding.scene == page_) {
      links_.push_back({use.spot.line, use.spot.begin, use.spot.end, line});
    } else {
      TextLink link = LinkTo(use.spot, binding.scene);
      link.href += line;
      links_.push_back(std::move(link));
    }
  }

  // A link to the page of `scene`, whose reference is made once for the page.
  TextLink LinkTo(const TextSpot& spot, std::size_t scene) {
    std::optional<std::string>& href = hrefs_[scene];
    if (!href) href = PageHref(scenes_[page_].page, scenes_[scene].page);
    // Returns a copy, so the "#L" that LinkUse appends does not reach the kept reference.
    return {spot.line, spot.begin, spot.end, *href};
  }

  const std::vector<SiteScene>& scenes_;
  std::size_t page_;
  SiteLinkKinds kinds_;
  // The scenes being read now, from the page down to the current include.
  std::vector<bool> reading_;
  std::vector<std::optional<std::string>> hrefs_;  // to each scene's page, once made
  Bindings globals_;
  Bindings macro_;
  std::vector<TextLink> links_;
};

}  // namespace

fs::path FullNormalPath(const std::string& utf8) {
  std::error_code error;
  // A failure of absolute gives an empty path here, not an exception.
  return fs::absolute(platform::PathOf(utf8), error).lexically_normal();
}

std::string GenericUtf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

IncludeFinder::IncludeFinder(const std::vector<SiteScene>& scenes,
                             const std::vector<std::string>& libraryPaths) {
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    // When two scenes share a full path, emplace keeps the first.
    sceneAt_.emplace(GenericUtf8(FullNormalPath(scenes[i].path)), i);
  }
  for (const std::string& library : libraryPaths) libraries_.push_back(FullNormalPath(library));
}

void IncludeFinder::Settle(SiteScene& scene) const {
  if (!scene.facts) return;
  const fs::path folder = FullNormalPath(scene.path).parent_path();
  for (SceneFact& fact : scene.facts->facts) {
    if (fact.kind == FactKind::Include) fact.scene = Find(folder, fact.name);
  }
}

std::size_t IncludeFinder::Find(const fs::path& folder, const std::string& included) const {
  fs::path name;
  try {
    name = platform::PathOf(included);
  } catch (const platform::Error& error) {
    // A name that no file can have names no scene.
    if (error.Number() != platform::ErrorNumber::BadFileNameOrNumber) throw;
    return kNoScene;
  }
  for (std::size_t place = 0; place <= libraries_.size(); ++place) {
    // Place 0 is the including file's folder, place n is library n - 1. An absolute name replaces
    // the folder it is joined to.
    const fs::path candidate =
        ((place == 0 ? folder : libraries_[place - 1]) / name).lexically_normal();
    if (auto found = sceneAt_.find(GenericUtf8(candidate)); found != sceneAt_.end()) {
      return found->second;
    }
    std::error_code error;
    // A file outside the site ends the search; going on could link to a scene of the same name in
    // a later library. An error counts as not found.
    if (fs::exists(candidate, error)) return kNoScene;
  }
  return kNoScene;
}

void ForgetUnreadIncludes(std::vector<SiteScene>& scenes) {
  for (SiteScene& scene : scenes) {
    if (!scene.facts) continue;
    for (SceneFact& fact : scene.facts->facts) {
      if (fact.scene != kNoScene && !scenes[fact.scene].facts) fact.scene = kNoScene;
    }
  }
}

void SettleIncludes(std::vector<SiteScene>& scenes, const std::vector<std::string>& libraryPaths) {
  const IncludeFinder finder(scenes, libraryPaths);
  for (SiteScene& scene : scenes) finder.Settle(scene);
  // Must come last, as Settle matches paths whether or not the target was read.
  ForgetUnreadIncludes(scenes);
}

std::vector<TextLink> LinksOf(const std::vector<SiteScene>& scenes, std::size_t scene,
                              SiteLinkKinds kinds) {
  if (!scenes[scene].facts || !(kinds.includes || kinds.names)) return {};
  return PageReading(scenes, scene, kinds).Links();
}

std::string RelativeHref(const fs::path& folder, const fs::path& to) {
  return PercentEncoded(GenericUtf8(to.lexically_relative(folder)));
}

std::string PageHref(const std::string& from, const std::string& to) {
  fs::path fromPath = platform::PathOf(from);
  fs::path toPath = platform::PathOf(to);
  // Two paths from the same folder need not be made full paths first.
  if (fromPath.is_absolute() != toPath.is_absolute()) {
    // lexically_relative gives an empty path when just one side is absolute.
    fromPath = FullNormalPath(from);
    toPath = FullNormalPath(to);
  }
  // From site/scenes/a.pov.html to site/lib/b.inc.html the folder is site/scenes, which gives
  // ../lib/b.inc.html.
  return RelativeHref(fromPath.lexically_normal().parent_path(), toPath.lexically_normal());
}

}  // namespace convert
