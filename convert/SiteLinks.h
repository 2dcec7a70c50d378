// The links between the pages of a site: an include's file name to the page of the file it
// names, and a name where it is used to the line that defines it, as POV-Ray would read the
// scene on its own, top to bottom, with each included file read at its #include.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// Settles the scene of the site that each include of `scenes` names, found as POV-Ray finds
// an included file: in the folder of the file that includes it, then in each of
// `libraryPaths` in order. The first file found is the one included; when that is no scene
// of the site that was read, the include names none.
void SettleIncludes(std::vector<SiteScene>& scenes, const std::vector<std::string>& libraryPaths);

// The links of the page of scene `scene` of `scenes` (whose includes are settled), in the
// order of its text.
std::vector<TextLink> LinksOf(const std::vector<SiteScene>& scenes, std::size_t scene,
                              SiteLinkKinds kinds);

// The reference from page `from` to page `to`, relative to `from`'s folder, each byte that is
// not plain in a URL percent-encoded.
std::string PageHref(const std::string& from, const std::string& to);

}  // namespace convert
