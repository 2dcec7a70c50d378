/*
 * Fills in ConvertOptions by hand, passes them to PlanConversions and compares the jobs, failures
 * and problem that come back; no scene is converted here. Tests about path text use relative names
 * that need no file behind them, while those about file identity, links or permissions make real
 * files in a temporary folder. The recursive tests share a fixture that builds one tree of scenes
 * and options pointing at its root, which each test then adjusts. Several tests are tables of
 * cases run in order on the same folder, so what one case leaves on disk can matter to the next.
 */
#include "shell/ConvertPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// `path` with the system's separator for each "/".
std::string Native(std::string path) {
  // Expected paths are written with "/" and pass through here where the plan builds them with the
  // system's separator; where that is "/" itself, nothing changes.
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
  return path;
}

// Keeps the plan's order, so a comparison with this list checks the order of the jobs as well as
// which ones there are.
std::vector<std::string> ScenesOf(const shell::ConvertPlan& plan) {
  std::vector<std::string> scenes;
  for (const shell::ConvertJob& job : plan.jobs) scenes.push_back(job.scene);
  return scenes;
}

std::vector<std::string> PagesOf(const shell::ConvertPlan& plan) {
  std::vector<std::string> pages;
  for (const shell::ConvertJob& job : plan.jobs) pages.push_back(job.page);
  return pages;
}

TEST(ConvertPlan, EachSceneGetsItsPageBesideItOrAtOutput) {
  shell::ConvertOptions options;
  // "-" gets no special treatment in the plan: it is a name like the others and its page is
  // "-.html".
  options.scenes = {"a.pov", "sub/b.inc", "-"};
  shell::ConvertPlan plan = shell::PlanConversions(options);
  EXPECT_EQ(plan.problem, "");
  EXPECT_EQ(ScenesOf(plan), options.scenes);
  // ".html" is added after the scene's own extension instead of replacing it, so a.pov and a.inc
  // in one folder would have different pages.
  EXPECT_EQ(PagesOf(plan), (std::vector<std::string>{"a.pov.html", "sub/b.inc.html", "-.html"}));

  options.scenes = {"a.pov"};
  options.output = "x/page.html";
  EXPECT_EQ(PagesOf(shell::PlanConversions(options)), std::vector<std::string>{"x/page.html"});
}

TEST(ConvertPlan, EachJobKnowsItsFolderItsStyleSheetAndWhatTheyNeed) {
  // The folder is that of the page, not of the scene: sub/b.pov under site/pages becomes
  // site/pages/sub/b.pov.html, hence the folder site/pages/sub. A page with no folder in its path
  // gives ".", which keeps the stylesheet's path a plain join.
  const struct {
    std::string outputDir;  // empty: none
    bool copyStyleSheet;
    std::string scene, folder;
  } cases[] = {
      {"", false, "a.pov", "."},
      {"", true, "sub/b.pov", "sub"},
      {"site", false, "a.pov", "site"},
      {"site/pages", true, "sub/b.pov", Native("site/pages/sub")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputDir + " " + c.scene);
    shell::ConvertOptions options;
    options.style = "look.css";
    options.scenes = {c.scene};
    options.copyStyleSheet = c.copyStyleSheet;
    // Set only when there is one: the plan asks whether the option has a value, so an empty string
    // stored here would still count as an output folder.
    if (!c.outputDir.empty()) options.outputDir = c.outputDir;
    const shell::ConvertPlan plan = shell::PlanConversions(options);
    ASSERT_EQ(plan.jobs.size(), 1u);
    const shell::ConvertJob& job = plan.jobs[0];
    EXPECT_EQ(job.style, "look.css");
    EXPECT_EQ(job.folder, c.folder);
    // The sheet that may be copied is velmora.css whatever the page links; --style changes only
    // the reference, here look.css.
    EXPECT_EQ(job.styleSheet, c.folder + platform::kPathSeparator + "velmora.css");
    // Without an output folder the page goes beside its scene, so even the "sub" case asks for no
    // folder to be made.
    EXPECT_EQ(job.makeFolder, !c.outputDir.empty());
    EXPECT_EQ(job.copyStyleSheet, c.copyStyleSheet);
  }
}

TEST(ConvertPlan, OutputDirKeepsTheFoldersBelowTheCurrentOneAndNothingLandsOutside) {
  testsupport::TempFolder elsewhere;
  // A path that never climbs above its start keeps its folders once normalized:
  // ./sub/x/../deeper/c.pov becomes sub/deeper/c.pov. sub/../../d.pov goes down one and up two, so
  // it leaves the start and keeps only d.pov, as do paths beginning with ".." and absolute ones.
  const struct {
    std::string scene, page;
  } cases[] = {
      {"a.pov", "site/pages/a.pov.html"},
      {"sub/b.inc", "site/pages/sub/b.inc.html"},
      {"./sub/x/../deeper/c.pov", "site/pages/sub/deeper/c.pov.html"},
      {"sub/../../d.pov", "site/pages/d.pov.html"},
      {"../elsewhere/e.pov", "site/pages/e.pov.html"},
      {elsewhere.File("f.pov"), "site/pages/f.pov.html"},
      {elsewhere.File("sub/../g.pov"), "site/pages/g.pov.html"},
  };
  // The scenes share one plan, so the empty problem below also shows that their pages are all
  // different.
  shell::ConvertOptions options;
  options.outputDir = "site/pages";
  std::vector<std::string> pages;
  for (const auto& c : cases) {
    options.scenes.push_back(c.scene);
    pages.push_back(Native(c.page));
  }
  const shell::ConvertPlan plan = shell::PlanConversions(options);
  EXPECT_EQ(plan.problem, "");
  EXPECT_EQ(ScenesOf(plan), options.scenes);
  EXPECT_EQ(PagesOf(plan), pages);
}

TEST(ConvertPlan, TwoScenesForOnePageUnderTheOutputDirAreItsProblem) {
  // These names must have no files behind them. If a.pov and other/../a.pov opened one file, the
  // second would be dropped as a repeat before pages are compared, and there would be no problem
  // to report. In the second case other/a.pov keeps its folder and does not clash; ../x/a.pov is
  // cut to a.pov and does.
  const struct {
    std::vector<std::string> scenes;
    std::string page, both;
  } cases[] = {
      {{"a.pov", "b.pov", "other/../a.pov"}, "out/a.pov.html", "a.pov and other/../a.pov"},
      {{"other/a.pov", "a.pov", "../x/a.pov"}, "out/a.pov.html", "a.pov and ../x/a.pov"},
      // Each path is shown on one line.
      {{"a\n.pov", "x/../a\n.pov"}, "out/a\\n.pov.html", "a\\n.pov and x/../a\\n.pov"},
  };
  for (const auto& c : cases) {
    shell::ConvertOptions options;
    options.outputDir = "out";
    options.scenes = c.scenes;
    EXPECT_EQ(shell::PlanConversions(options).problem,
              Native(c.page) + ": the page of both " + c.both)
        << testing::PrintToString(c.scenes);
  }
}

// A file is converted once for a page, however often and by whatever names it is given; a
// scene that is no file fails each time it is given.
TEST(ConvertPlan, ASceneGivenAgainForItsPageHasNoSecondJob) {
  testsupport::TempFolder folder;
  // Needed for more than the recursive cases: "sub/../a.pov" can only be opened while "sub"
  // exists.
  fs::create_directory(folder.File("sub"));
  for (const char* name : {"a.pov", "b.pov", "sub/c.pov"})
    testsupport::WriteBytes(folder.File(name), "");
  // Both names have the same file identity, but their pages are a.pov.html and hard.pov.html. A
  // repeat needs the same scene and the same page, so both jobs stay.
  fs::create_hard_link(folder.File("a.pov"), folder.File("hard.pov"));
  // `jobs` holds the scenes expected to remain, each spelled as it was first given: after
  // "sub/../a.pov" the plain "a.pov" is the repeat. A scene named itself and then found again in
  // its folder also counts as one.
  const struct {
    std::vector<std::string> scenes, jobs;
    bool recursive = false;
    bool ignoringCase = false;  // only where names ignore letter case, as on Windows
  } cases[] = {
      {{"a.pov", "b.pov", "a.pov"}, {"a.pov", "b.pov"}},
      {{"b.pov", "sub/../a.pov", "a.pov"}, {"b.pov", "sub/../a.pov"}},
      {{"a.pov", "hard.pov"}, {"a.pov", "hard.pov"}},  // a page for each name
      {{"gone.pov", "gone.pov"}, {"gone.pov", "gone.pov"}},
      {{"sub/c.pov", "sub"}, {"sub/c.pov"}, true},
      {{"sub", "sub"}, {"sub/c.pov"}, true},
      {{"A.POV", "a.pov"}, {"A.POV"}, false, true},
  };
  for (const auto& c : cases) {
    if (c.ignoringCase && !testsupport::kOnWindows) continue;
    shell::ConvertOptions options;
    options.recursive = c.recursive;
    for (const std::string& scene : c.scenes) options.scenes.push_back(folder.File(Native(scene)));
    std::vector<std::string> jobs;
    for (const std::string& scene : c.jobs) jobs.push_back(folder.File(Native(scene)));
    EXPECT_EQ(ScenesOf(shell::PlanConversions(options)), jobs) << testing::PrintToString(c.scenes);
  }
}

class RecursivePlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree mixes what the search must take and leave: extensions in other letter cases count,
    // notes.txt and the bare name ".pov" do not, and folder.pov is a folder to be entered although
    // it is named like a scene.
    for (const char* scene : {"scenes/b.POV", "scenes/a.inc", "scenes/Z.Inc", "scenes/sub/c.pov",
                              "scenes/folder.pov/inner.pov", "scenes/notes.txt", "scenes/.pov",
                              "scenes/sub/deeper/d.pov"}) {
      fs::create_directories(fs::path(work_.File(scene)).parent_path());
      testsupport::WriteBytes(work_.File(scene), "sphere { 0, 1 }\r\n");
    }
    options_.recursive = true;
    options_.scenes = {Root()};
  }

  std::string Root() const { return work_.File("scenes"); }

  // The scenes found under the root, each given as the root's path joined to `below`.
  std::vector<std::string> Found(const std::vector<std::string>& below) const {
    std::vector<std::string> scenes;
    for (const std::string& name : below) scenes.push_back(Root() + Native("/" + name));
    return scenes;
  }

  testsupport::TempFolder work_;
  shell::ConvertOptions options_;
};

TEST_F(RecursivePlanTest, AFolderStandsForEverySceneUnderItInCodePointOrder) {
  const shell::ConvertPlan plan = shell::PlanConversions(options_);
  // Whole relative paths are sorted, with capitals before small letters: "Z.Inc" comes before
  // "a.inc" because Z is 90 and a is 97.
  const std::vector<std::string> scenes =
      Found({"Z.Inc", "a.inc", "b.POV", "folder.pov/inner.pov", "sub/c.pov", "sub/deeper/d.pov"});
  EXPECT_EQ(ScenesOf(plan), scenes);
  std::vector<std::string> pages;
  for (const std::string& scene : scenes) pages.push_back(scene + ".html");
  EXPECT_EQ(PagesOf(plan), pages);
  EXPECT_TRUE(plan.failures.empty());
}

// `path` made absolute in the "\\?\" form on Windows, where a test's own file calls take no
// longer path; as it stands elsewhere.
fs::path Reachable(const fs::path& path) {
  if (!testsupport::kOnWindows) return path;
  // The prefix is joined with += because / would treat the absolute path as a replacement.
  // Separators are made native first, since Windows does not convert "/" in paths of this form.
  return fs::path(L"\\\\?\\") += fs::absolute(path).make_preferred().native();
}

// The walk lists folders by the system's own calls, whatever the length of their path: seven
// folders of 50 characters take a scene past the 259 characters of a Windows path.
TEST_F(RecursivePlanTest, AFolderDeeperThanAnyShortPathIsWalkedToItsEnd) {
  std::vector<fs::path> made;  // every folder and file made here, to take them away again
  std::string deep = "sub";
  // Seven levels, "a" to "g", add 51 characters each, so `deep` ends at 3 + 7 * 51 = 360
  // characters. One folder is made per step, since create_directory makes no missing parents;
  // "sub" is there from SetUp.
  for (char level = 'a'; level < 'a' + 7; ++level) {
    deep += "/" + std::string(50, level);
    made.push_back(Reachable(work_.File("scenes/" + deep)));
    fs::create_directory(made.back());
  }
  for (const char* name : {"z.pov", "m.inc"}) {
    made.push_back(Reachable(work_.File("scenes/" + deep + "/" + name)));
    testsupport::WriteBytes(made.back(), "sphere { 0, 1 }\r\n");
  }
  // Guards the test's purpose: with shorter paths it would pass without trying a long one.
  ASSERT_GT(work_.File("scenes/" + deep + "/z.pov").size(), 259u);
  const shell::ConvertPlan plan = shell::PlanConversions(options_);
  // The deep folders begin with "sub/a", so their scenes sort before "sub/c.pov", and m.inc before
  // z.pov although it was written later.
  EXPECT_EQ(ScenesOf(plan),
            Found({"Z.Inc", "a.inc", "b.POV", "folder.pov/inner.pov", deep + "/m.inc",
                   deep + "/z.pov", "sub/c.pov", "sub/deeper/d.pov"}));
  EXPECT_TRUE(plan.failures.empty());
  std::error_code error;
  // Goes backwards because a folder can be removed only once it is empty. The error code keeps a
  // failed removal from throwing.
  for (auto path = made.rbegin(); path != made.rend(); ++path) fs::remove(*path, error);
}

TEST_F(RecursivePlanTest, AFolderFromOutsideKeepsItsOwnNameUnderTheOutputDir) {
  options_.outputDir = "site";
  // The same file as one found in the folder, yet not a repeat: found there its page is
  // site/scenes/sub/c.pov.html, while named by its absolute path it keeps only c.pov and becomes
  // site/c.pov.html.
  options_.scenes.push_back(work_.File("scenes/sub/c.pov"));
  const shell::ConvertPlan plan = shell::PlanConversions(options_);
  EXPECT_EQ(PagesOf(plan),
            (std::vector<std::string>{
                Native("site/scenes/Z.Inc.html"), Native("site/scenes/a.inc.html"),
                Native("site/scenes/b.POV.html"), Native("site/scenes/folder.pov/inner.pov.html"),
                Native("site/scenes/sub/c.pov.html"), Native("site/scenes/sub/deeper/d.pov.html"),
                Native("site/c.pov.html")}));
  EXPECT_EQ(plan.problem, "");
}

// A site's pages link the one site stylesheet at its root, up as many folders as they lie
// below it, and are titled with their scene's path in the site.
TEST_F(RecursivePlanTest, SitePagesLinkTheStyleSheetAtTheRootAndAreTitledWithTheirPath) {
  // The output folder has to be set along with siteStyleSheet, because the plan joins the site
  // stylesheet's path to it.
  options_.outputDir = options_.site = work_.File("site");
  options_.siteStyleSheet = options_.pathTitles = options_.lineAnchors = true;
  options_.scenes.push_back(work_.File("scenes/sub/c.pov"));
  const shell::ConvertPlan plan = shell::PlanConversions(options_);
  // Each "/" in the title gives one "../" in the link: scenes/sub/deeper/d.pov has three, c.pov
  // has none. Titles and links use "/" on every system, so they do not go through Native.
  const struct {
    std::string title, style;
  } expected[] = {
      {"scenes/Z.Inc", "../velmora-site.css"},
      {"scenes/a.inc", "../velmora-site.css"},
      {"scenes/b.POV", "../velmora-site.css"},
      {"scenes/folder.pov/inner.pov", "../../velmora-site.css"},
      {"scenes/sub/c.pov", "../../velmora-site.css"},
      {"scenes/sub/deeper/d.pov", "../../../velmora-site.css"},
      {"c.pov", "velmora-site.css"},
  };
  ASSERT_EQ(plan.jobs.size(), std::size(expected));
  for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
    const shell::ConvertJob& job = plan.jobs[i];
    SCOPED_TRACE(job.scene);
    EXPECT_EQ(job.title, expected[i].title);
    EXPECT_EQ(job.style, expected[i].style);
    EXPECT_EQ(job.styleSheet, work_.File("site") + Native("/velmora-site.css"));
    EXPECT_EQ(job.styleSheetFile, "velmora-site.css");
    // The test never asks for copying; using the site stylesheet turns it on for the job.
    EXPECT_TRUE(job.copyStyleSheet);
    EXPECT_TRUE(job.lineAnchors);
  }
}

// The site's own folder, wherever it lies among the scenes, is never searched for scenes:
// what a run left there is no scene of the next.
TEST_F(RecursivePlanTest, TheSiteInsideAFolderOfScenesIsLeftOut) {
  // The second site is a folder that SetUp already filled, so d.pov disappears from the list along
  // with left.pov: the whole folder is left out, not just the files a run made.
  const struct {
    std::string site;
    std::vector<std::string> found;
  } cases[] = {
      {"scenes/site",
       Found({"Z.Inc", "a.inc", "b.POV", "folder.pov/inner.pov", "sub/c.pov", "sub/deeper/d.pov"})},
      {"scenes/sub/deeper",
       Found({"Z.Inc", "a.inc", "b.POV", "folder.pov/inner.pov", "sub/c.pov"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    const std::string left = work_.File(c.site + "/left.pov");
    // The folder must exist before planning, since the search recognizes it by its identity in the
    // file system and not by its path.
    fs::create_directories(work_.File(c.site));
    testsupport::WriteBytes(left, "sphere { 0, 1 }\r\n");
    options_.site = options_.outputDir = work_.File(c.site);
    EXPECT_EQ(ScenesOf(shell::PlanConversions(options_)), c.found);
    // Without --site an output folder is searched like any other.
    options_.site.reset();
    const std::vector<std::string> scenes = ScenesOf(shell::PlanConversions(options_));
    // substr(7) cuts "scenes/" off, as Root() already ends in that folder: "scenes/site" gives
    // "/site/left.pov" below the root.
    EXPECT_NE(std::find(scenes.begin(), scenes.end(),
                        Root() + Native("/" + c.site.substr(7) + "/left.pov")),
              scenes.end());
    // Otherwise the first case's left.pov would turn up as an extra scene in the second, whose
    // site is another folder.
    fs::remove(left);
  }
}

TEST_F(RecursivePlanTest, WithoutRecursiveAFolderIsAJobLikeAnyScene) {
  options_.recursive = false;
  const shell::ConvertPlan plan = shell::PlanConversions(options_);
  EXPECT_EQ(ScenesOf(plan), std::vector<std::string>{Root()});
  EXPECT_EQ(PagesOf(plan), std::vector<std::string>{Root() + ".html"});
}

TEST_F(RecursivePlanTest, FoldersReachedThroughLinksAreNotEntered) {
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  fs::create_directories(work_.File("elsewhere"));
  testsupport::WriteBytes(work_.File("elsewhere/x.pov"), "sphere { 0, 1 }\r\n");
  // A relative target is read from the link's own folder, so "../elsewhere" leads from scenes to
  // the folder beside it. x.pov can then appear only through a link.
  fs::create_directory_symlink("../elsewhere", work_.File("scenes/linked"));
  fs::create_symlink("../elsewhere/x.pov", work_.File("scenes/link.pov"));
  // A link to nothing is still listed by its name; the plan does not require a scene to exist.
  fs::create_symlink("gone", work_.File("scenes/gone.pov"));
  EXPECT_EQ(ScenesOf(shell::PlanConversions(options_)),
            Found({"Z.Inc", "a.inc", "b.POV", "folder.pov/inner.pov", "gone.pov", "link.pov",
                   "sub/c.pov", "sub/deeper/d.pov"}));
}

TEST_F(RecursivePlanTest, AFolderThatCannotBeSearchedIsAFailureAndTheRestAreFound) {
  if (testsupport::kOnWindows) GTEST_SKIP() << "Wine grants every folder to its user";
  if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root reads every folder";
  const fs::path locked = work_.File("scenes/sub");
  fs::permissions(locked, fs::perms::none);
  const shell::ConvertPlan plan = shell::PlanConversions(options_);
  // Restored before any check, because a failing ASSERT leaves the test at once and the folder
  // would stay locked.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(ScenesOf(plan), Found({"Z.Inc", "a.inc", "b.POV", "folder.pov/inner.pov"}));
  // One failure, not two: the walk stops at "sub" and never learns of "deeper" inside it, so both
  // c.pov and d.pov are absent above.
  ASSERT_EQ(plan.failures.size(), 1u);
  EXPECT_EQ(plan.failures[0].Number(), platform::ErrorNumber::PermissionDenied);
  EXPECT_EQ(plan.failures[0].Source(), Root() + Native("/sub"));
}

// Jobs run at once only while no scene can be a file the run writes: a page or a stylesheet
// given as a scene, by any letter case or through a link, or a page that is a link, written
// through to whatever it names.
TEST(ConvertPlan, JobsThatMayReadWhatOthersWriteRunOneAtATime) {
  testsupport::TempFolder folder;
  testsupport::WriteBytes(folder.File("a.pov"), "");
  testsupport::WriteBytes(folder.File("b.pov"), "");
  // The name alone decides here, so sub/PAGE.HTML counts without existing, while missing.pov is
  // neither an output name nor a link and leaves the jobs free to run at once.
  const struct {
    std::vector<std::string> scenes;
    bool mayMeet;
  } cases[] = {
      {{"a.pov", "b.pov", "missing.pov"}, false}, {{"a.pov", "a.pov.html"}, true},
      {{"a.pov", "sub/PAGE.HTML"}, true},         {{"a.pov", "velmora.css"}, true},
      {{"Velmora.CSS", "a.pov"}, true},
  };
  for (const auto& c : cases) {
    shell::ConvertOptions options;
    for (const std::string& scene : c.scenes) options.scenes.push_back(folder.File(scene));
    EXPECT_EQ(shell::JobsMayMeet(shell::PlanConversions(options).jobs), c.mayMeet)
        << testing::PrintToString(c.scenes);
  }

  // The cases by name have already run at this point, so only those with links are skipped.
  if (testsupport::kOnWindows) GTEST_SKIP() << testsupport::kNoSymbolicLinksUnderWine;
  // The order matters, as each link stays for the later cases. to-link.pov leads through
  // to-page.pov to a.pov.html, which need not exist because its name is enough. b.pov.html comes
  // last: once it is a link, any plan with b.pov may meet others, and the case before it would
  // pass for the wrong reason.
  const struct {
    std::string link, target;
    std::vector<std::string> scenes;
  } links[] = {
      {"to-page.pov", "a.pov.html", {"a.pov", "to-page.pov"}},
      {"to-link.pov", "to-page.pov", {"to-link.pov", "b.pov"}},
      {"b.pov.html", "a.pov", {"a.pov", "b.pov"}},
  };
  for (const auto& l : links) {
    fs::create_symlink(l.target, folder.File(l.link));
    shell::ConvertOptions options;
    for (const std::string& scene : l.scenes) options.scenes.push_back(folder.File(scene));
    EXPECT_TRUE(shell::JobsMayMeet(shell::PlanConversions(options).jobs))
        << l.link << " -> " << l.target;
  }
}

}  // namespace
