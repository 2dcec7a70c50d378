#include "convert/SiteLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "convert/SceneFacts.h"
#include "convert/modVELMORA.h"
#include "testsupport/TestSupport.h"

namespace convert {
namespace {

namespace fs = std::filesystem;
using testsupport::WriteBytes;

// A small collection: a scene whose includes lie in lib/, reached through the library path;
// two includes that include each other; a name shadowed; a macro with a local and
// parameters; includes that name no file of the site; and a folder with a file of the same
// name as one in lib/.
struct FixtureFile {
  std::string_view path;
  std::string_view text;
};
constexpr FixtureFile kCollection[] = {
    {"scenes/scene.pov",
     "// A scene, its includes in lib/\n"                       // 1
     "#include \"wood.inc\"\n"                                  // 2
     "#include \"missing.inc\"\n"                               // 3
     "#declare Size = 2;\n"                                     // 4
     "#declare Size = Size * 2;\n"                              // 5
     "#macro Pillar(Height, Radius)\n"                          // 6
     "  #local Top = Height + Radius;\n"                        // 7
     "  cylinder { 0, y*Top, Radius pigment { Grain } }\n"      // 8
     "#end\n"                                                   // 9
     "object { Pillar(Size, 1) texture { Plank } }\n"           // 10
     "#include Inner\n"                                         // 11
     "sphere { 0, Top } // Top is the macro's alone\n"          // 12
     "#declare Grain = 1; // Size, Grain: comments link not\n"  // 13
     "#declare Out = Grain + Knot + Hidden;\n"                  // 14
     "#include concat(\"wo\", \"od.inc\")\n"                    // 15
     "#include \"broken.inc\"\n"                                // 16
     "#undef Out\n"                                             // 17
     "#declare Last = Out + Broken + \"Size\";\n"},             // 18
    {"lib/wood.inc",
     "#declare Grain = pigment { color rgb <0.5, 0.3, 0.1> }\n"  // 1
     "#include \"cycle.inc\"\n"                                  // 2
     "#declare Plank = box { 0, 1 }\n"                           // 3
     "#local Hidden = Plank;\n"},                                // 4
    {"lib/cycle.inc",
     "#include \"wood.inc\"\n"     // 1
     "#declare Knot = Grain;\n"},  // 2
    {"lib/broken.inc", "#declare Broken = 1;\n"},
    {"alt/uses.pov",
     "#include \"wood.inc\"\n"  // 1: alt's own, found first
     "object { Alt }\n"},       // 2
    {"alt/wood.inc", "#declare Alt = sphere { 0, 1 }\n"},
};
// The scene of the collection that could not be read.
constexpr std::string_view kUnread = "lib/broken.inc";

// A link as a reader sees it: on which page and line, over what text, to where.
struct SeenLink {
  std::string page;
  std::uint64_t line;
  std::string text;
  std::string href;
  bool operator==(const SeenLink&) const = default;
};

void PrintTo(const SeenLink& link, std::ostream* out) {
  *out << link.page << ":" << link.line << " " << link.text << " -> " << link.href;
}

std::string_view LineOf(std::string_view text, std::uint64_t line) {
  for (std::uint64_t i = 1; i < line; ++i) text.remove_prefix(text.find('\n') + 1);
  return text.substr(0, text.find('\n'));
}

class SiteLinksTest : public ::testing::Test {
 protected:
  SiteLinksTest() {
    for (const FixtureFile& file : kCollection) {
      const fs::path path = folder_.Path() / file.path;
      fs::create_directories(path.parent_path());
      WriteBytes(path.string(), file.text);
    }
  }

  std::vector<SiteScene> ReadCollection(std::size_t batchBytes) const {
    std::vector<SiteScene> scenes;
    for (const FixtureFile& file : kCollection) {
      SiteScene scene{.path = folder_.File(file.path),
                      .page = folder_.File("site/" + std::string(file.path) + ".html"),
                      .facts = std::nullopt};
      if (file.path != kUnread) scene.facts = ReadSceneFacts(definition_, scene.path, batchBytes);
      scenes.push_back(std::move(scene));
    }
    SettleIncludes(scenes, {folder_.File("nowhere"), folder_.File("lib")});
    return scenes;
  }

  std::vector<SeenLink> SeenLinks(std::size_t batchBytes, SiteLinkKinds kinds) const {
    const std::vector<SiteScene> scenes = ReadCollection(batchBytes);
    std::vector<SeenLink> seen;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      for (const TextLink& link : LinksOf(scenes, i, kinds)) {
        const std::string_view line = LineOf(kCollection[i].text, link.line);
        seen.push_back({std::string(kCollection[i].path), link.line,
                        std::string(line.substr(link.begin, link.end - link.begin)), link.href});
      }
    }
    return seen;
  }

  testsupport::TempFolder folder_;
  modVELMORA::HighlighterDefinition definition_{testsupport::DefaultLists()};
};

const std::vector<SeenLink> kIncludeLinks = {
    {"scenes/scene.pov", 2, "wood.inc", "../lib/wood.inc.html"},
    {"lib/wood.inc", 2, "cycle.inc", "cycle.inc.html"},
    {"lib/cycle.inc", 1, "wood.inc", "wood.inc.html"},
    {"alt/uses.pov", 1, "wood.inc", "wood.inc.html"},
};

const std::vector<SeenLink> kNameLinks = {
    // The value of a name's new definition uses the one before.
    {"scenes/scene.pov", 5, "Size", "#L4"},
    // Inside the macro its parameters and its local; a name of an included file.
    {"scenes/scene.pov", 7, "Height", "#L6"},
    {"scenes/scene.pov", 7, "Radius", "#L6"},
    {"scenes/scene.pov", 8, "Top", "#L7"},
    {"scenes/scene.pov", 8, "Radius", "#L6"},
    {"scenes/scene.pov", 8, "Grain", "../lib/wood.inc.html#L1"},
    {"scenes/scene.pov", 10, "Pillar", "#L6"},
    {"scenes/scene.pov", 10, "Size", "#L5"},
    {"scenes/scene.pov", 10, "Plank", "../lib/wood.inc.html#L3"},
    // The scene's own Grain shadows the include's; Knot comes in through the cycle; Hidden
    // is the include's own local.
    {"scenes/scene.pov", 14, "Grain", "#L13"},
    {"scenes/scene.pov", 14, "Knot", "../lib/cycle.inc.html#L2"},
    {"lib/wood.inc", 4, "Plank", "#L3"},
    // Read on its own, the cycle's include comes round to it once.
    {"lib/cycle.inc", 2, "Grain", "wood.inc.html#L1"},
    {"alt/uses.pov", 2, "Alt", "wood.inc.html#L1"},
};

TEST_F(SiteLinksTest, CollectionLinksIncludesAndNamesToWhereTheyAreDefined) {
  // Both kinds together, in the order of each page's text.
  std::vector<SeenLink> both;
  for (const auto& page : {"scenes/scene.pov", "lib/wood.inc", "lib/cycle.inc", "alt/uses.pov"}) {
    std::vector<SeenLink> onPage;
    for (const std::vector<SeenLink>* links : {&kIncludeLinks, &kNameLinks}) {
      std::copy_if(links->begin(), links->end(), std::back_inserter(onPage),
                   [&](const SeenLink& link) { return link.page == page; });
    }
    std::stable_sort(onPage.begin(), onPage.end(),
                     [](const SeenLink& a, const SeenLink& b) { return a.line < b.line; });
    both.insert(both.end(), onPage.begin(), onPage.end());
  }
  EXPECT_EQ(SeenLinks(1 << 16, {.includes = true, .names = false}), kIncludeLinks);
  EXPECT_EQ(SeenLinks(1 << 16, {.includes = false, .names = true}), kNameLinks);
  EXPECT_EQ(SeenLinks(1 << 16, {.includes = true, .names = true}), both);
  EXPECT_TRUE(SeenLinks(1 << 16, {}).empty());
}

TEST_F(SiteLinksTest, LinksStandWhereTheyDoHoweverTheLinesAreCut) {
  const std::vector<SeenLink> whole = SeenLinks(1 << 16, {.includes = true, .names = true});
  for (std::size_t batchBytes : {std::size_t{1}, std::size_t{7}, std::size_t{40}}) {
    SCOPED_TRACE(batchBytes);
    EXPECT_EQ(SeenLinks(batchBytes, {.includes = true, .names = true}), whole);
  }
}

TEST_F(SiteLinksTest, IndexListsMacrosAndObjectsOutsideMacros) {
  const std::vector<SiteScene> scenes = ReadCollection(1 << 16);
  std::vector<std::string> listed;
  for (const SiteScene& scene : scenes) {
    if (!scene.facts) continue;
    for (const SceneFact& fact : scene.facts->facts) {
      if (fact.kind == FactKind::Macro || fact.object) {
        listed.push_back(fact.name + ":" + std::to_string(fact.spot.line));
      }
    }
  }
  // Grain is a pigment, no object; Size a number.
  EXPECT_EQ(listed, (std::vector<std::string>{"Pillar:6", "Plank:3", "Alt:1"}));
  EXPECT_EQ(scenes[0].facts->lines, 18u);
}

TEST(PageHrefTest, IsRelativeToTheFolderAndPercentEncoded) {
  struct Case {
    std::string from, to, href;
  };
  const Case cases[] = {
      {"site/a.pov.html", "site/a.pov.html", "a.pov.html"},
      {"site/scenes/a.pov.html", "site/lib/b.inc.html", "../lib/b.inc.html"},
      {"site/a.pov.html", "site/x/y/b.inc.html", "x/y/b.inc.html"},
      {"site/a.pov.html", "site/odd <&\"> d\xC3\xAEr/#1.inc.html",
       "odd%20%3C%26%22%3E%20d%C3%AEr/%231.inc.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageHref(c.from, c.to), c.href) << c.to;
}

}  // namespace
}  // namespace convert
