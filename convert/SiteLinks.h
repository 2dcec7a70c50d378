// The links between the pages of a site: an include's file name to the page of the file it
// names, and a name where it is used to the line that defines it, as POV-Ray would read the
// scene on its own, top to bottom, with each included file read at its #include.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/PageLayout.h"
#include "convert/SceneFacts.h"

namespace convert {

// A scene of the site: as the run names it, the page it becomes, and what it declares and
// includes; none when it could not be read, and then no page links to it.
struct SiteScene {
  std::string path;
  std::string page;
  std::optional<SceneFacts> facts;
};

// Which links a page gets.
struct SiteLinkKinds {
  bool includes = false;
  bool names = false;
};

// Finds the scene of a site that an include names, as POV-Ray finds an included file: in the
// folder of the file that includes it, then in each library path in order. The first file
// found is the one included; when that is no scene of the site, the include names none.
// Only read once made, so that threads share one.
class IncludeFinder {
 public:
  // For the scenes `scenes` (their paths), looking in `libraryPaths` after the folder.
  IncludeFinder(const std::vector<SiteScene>& scenes, const std::vector<std::string>& libraryPaths);

  // Settles the scene that each include of `scene` names.
  void Settle(SiteScene& scene) const;

 private:
  std::size_t Find(const std::filesystem::path& folder, const std::string& included) const;

  std::unordered_map<std::string, std::size_t> sceneAt_;  // by full path, "/" between names
  std::vector<std::filesystem::path> libraries_;
};

// Once every scene is read: an include that names a scene that could not be read names none.
void ForgetUnreadIncludes(std::vector<SiteScene>& scenes);

// Settles the includes of every scene of `scenes`, all of them read or not.
void SettleIncludes(std::vector<SiteScene>& scenes, const std::vector<std::string>& libraryPaths);

// The links of the page of scene `scene` of `scenes` (whose includes are settled), in the
// order of its text.
std::vector<TextLink> LinksOf(const std::vector<SiteScene>& scenes, std::size_t scene,
                              SiteLinkKinds kinds);

// The full path of `utf8` (a path as the program spells it), made normal: "." and ".."
// resolved by name, as a site's pages are told apart.
std::filesystem::path FullNormalPath(const std::string& utf8);

// `path` with "/" between its folders, as UTF-8 on every system.
std::string GenericUtf8(const std::filesystem::path& path);

// The reference from page `from` to page `to`, relative to `from`'s folder, each byte that is
// not plain in a URL percent-encoded.
std::string PageHref(const std::string& from, const std::string& to);
// The same from the folder `folder` to `to`, both normal paths, full or from the same folder.
std::string RelativeHref(const std::filesystem::path& folder, const std::filesystem::path& to);

}  // namespace convert
