#include "convert/ConversionRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "convert/modFileIO.h"
#include "convert/modVELMORA.h"
#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

using convert::kDefaultTitle;
using testsupport::ErrorNumberOf;
using testsupport::ReadBytes;
using testsupport::Repeated;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

// A policy of tiny batches, several in flight on `workers` threads.
convert::ConversionPolicy Batches(std::size_t batchBytes, unsigned workers) {
  convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(workers);
  policy.batchBytes = batchBytes;
  return policy;
}

class ConversionRunTest : public ::testing::Test {
 protected:
  // Converts `scene` (the bytes of a scene file) and returns the page's bytes.
  std::string Convert(std::string_view scene, const convert::ConversionPolicy& policy = {},
                      const std::string& style = "velmora.css") {
    WriteBytes(Scene(), scene);
    convert::ConvertScene(testsupport::DefaultLists(), Scene(), Page(), style, policy);
    return ReadBytes(Page());
  }
  std::string Scene() const { return folder_.File("scene.pov"); }
  std::string Page() const { return folder_.File("page.html"); }

  testsupport::TempFolder folder_;
};

// Whatever the scene's encoding and line ends, the page shows its lines exactly.
TEST_F(ConversionRunTest, PageShowsEverySceneLine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"#declare A = <1, 2> & 3;   \r\n// \"x\"\r\n", {"#declare A = <1, 2> & 3;", "// \"x\""}},
      {"caf\xC3\xA9\n\xE2\x86\x92 \xE2\x82\xAC\r%VELTAGLT%b%VELTAGGT%",
       {"caf\xC3\xA9", "\xE2\x86\x92 \xE2\x82\xAC", "%VELTAGLT%b%VELTAGGT%"}},
      {"caf\xE9\r\n\x80\x81\x9D\r\n", {"caf\xC3\xA9", "\xE2\x82\xAC\xC2\x81\xC2\x9D"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::PageText(Convert(c.bytes)), c.shown) << testing::PrintToString(c.bytes);
  }
}

// Batches of any size, a part of a line up to the whole scene, alone or several at once on
// worker threads that take each to start outside strings and comments, give one page. The
// scene's strings and comments run across many lines, so batches start inside them; its
// long lines of every kind of token are cut inside, at each place a cut may go.
TEST_F(ConversionRunTest, EveryBatchSizeGivesTheSamePage) {
  const std::string scene =
      "/* a header\r\n   over lines */ #declare A = <1, 2, 3>;\r\n"
      "#declare S = \"a string\r\nthat runs on\r\n and ends\" ;\r\n"
      "sphere { A, 1 } // caf\xC3\xA9 \xE2\x86\x92\r\n\r\n"
      "/* \"both\r\n\" */ x\r\nbox { 0, 1 }\rtorus { 1, 0.5 }\n"
      "union{sphere{<1.25,-2e3,0.5>,1}box{0,1}cylinder{<0,0,0>,<0,1,0>,0.5}}  \r\n"
      "#declare Very_long_name_9 = 123456789.125 + 0.000001 * 42 / (7 - 1); // note \"q\" /*\r\n"
      "x = \"a string { with } 1 2 3 and caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80\" y /* a "
      "block\"\"\r\n"
      "comment */ z // a // line /* comment */ \"with a string    \r\n"
      "   \xE2\x86\x92\xE2\x86\x92 caf\xC3\xA9"
      "caf\xC3\xA9 (\xC3\xA9) <<>><=>= !&|?:; ,.,. ****////*/ \r\n"
      "spaces inside      and at the end                                        \r\n";
  const std::string expected = Convert(scene);
  for (std::size_t batchBytes = 1; batchBytes <= scene.size(); ++batchBytes) {
    for (unsigned workers : {0u, 3u}) {
      ASSERT_EQ(Convert(scene, Batches(batchBytes, workers)), expected)
          << "batches of " << batchBytes << ", " << workers << " workers";
    }
  }
}

// A word many batches long, or a run of "*/", goes out a batch at a time: the page is the
// one of the whole line, whatever follows the word (a comment opener makes the comment start
// in front of it), whatever it stands in, and where the reading ahead meets a byte that is no
// UTF-8 too.
TEST_F(ConversionRunTest, ALongWordOrRunOfStarsAndSlashesGivesThePageOfTheWholeLine) {
  const std::string word(300, 'a');
  const std::string scenes[] = {
      "x = " + word,
      "x = " + word + "\r\nsphere",
      std::string(300, '7') + "//c",
      word + "// c\r\nsphere",
      "  " + word + "/* c */ box",
      word + "\"s\" box",
      "#" + word + "sphere;",
      word + "box\r\n",
      word + "/",
      word + "/x",
      word + "{1}",
      "x" + std::string(100, ' ') + word + "//c",
      word + "\r\n" + word + "/*c\r\n*/",
      word + "\r" + word + "\n" + word + "//c",
      "\"" + word + "/*\"x",
      "/*" + word + "//*/x",
      "//" + word + "/*\r\nx",
      Repeated("\xC3\xA9", 300) + "//c",
      "abc" + Repeated("\xC3\xA9\xE2\x86\x92", 300) + "/*c*/",
      word + "\xE9//x",
      word + "//" + std::string(20, 'x') + "\xE9",
      "\xFF\xFE" + Repeated(std::string_view("a\0", 2), 600) + std::string("/\0/\0x\0", 6),
      Repeated("*/", 300) + "x",
      "/*" + Repeated("*/", 300) + "x */ y",
      "\"" + Repeated("*/", 300) + "x",
      "x" + Repeated("/*", 300) + "/",
      Repeated("{", 300) + Repeated("}", 300),
      Repeated("a{", 300),
  };
  const std::size_t least = modFileIO::LeastBatchThatCutsWords(
      modVELMORA::HighlighterDefinition(testsupport::DefaultLists()));
  ASSERT_LT(least + 20, word.size() / 3) << "the words span several batches";
  for (const std::string& scene : scenes) {
    const std::string expected = Convert(scene);
    for (std::size_t batchBytes = least; batchBytes <= least + 20; ++batchBytes) {
      for (unsigned workers : {0u, 3u}) {
        convert::ConversionPolicy policy = Batches(batchBytes, workers);
        policy.encodingAheadBytes = 0;
        ASSERT_EQ(Convert(scene, policy), expected)
            << testing::PrintToString(scene.substr(0, 12)) << "... in batches of " << batchBytes
            << ", " << workers << " workers";
      }
    }
  }
}

// However the policy runs a scene that replaces its page (on the calling thread or on workers,
// with one batch or many in flight, waking the reader at every batch or seldom, starting the
// page's disk writes at every write or never), the page is the same.
TEST_F(ConversionRunTest, EveryPolicyGivesTheSamePage) {
  std::string scene;
  for (int i = 0; i < 2000; ++i) {
    scene += "/* \"" + std::to_string(i) + "\r\n */ sphere { <" + std::to_string(i) + ", 1> }\r\n";
  }
  const std::string expected = Convert(scene);
  auto policy = [](unsigned workers, std::size_t slots, std::size_t wakeBatch,
                   std::uint64_t writebackStep) {
    convert::ConversionPolicy policy = Batches(512, workers);
    policy.batchesWithoutThreads = 0;
    policy.pipeline.slotCount = slots;
    policy.pipeline.wakeBatch = wakeBatch;
    policy.writeback.step = writebackStep;
    return policy;
  };
  const convert::ConversionPolicy policies[] = {
      policy(0, 1, 1, 0),
      policy(3, 1, 1, 1 << 10),
      policy(3, 2, 1, 0),
      policy(3, 7, 7, 16 << 10),
      policy(1, 9, 2, std::numeric_limits<std::uint64_t>::max()),
      policy(6, 10, 1, 1 << 20),
  };
  for (const convert::ConversionPolicy& p : policies) {
    ASSERT_EQ(Convert(scene, p), expected)
        << p.pipeline.workers << " workers, " << p.pipeline.slotCount
        << " slots, reader woken every " << p.pipeline.wakeBatch << ", writeback every "
        << p.writeback.step;
  }
}

// A page with anchors is the page without them, each line begun by its anchor, however the
// run splits the scene into batches, and titled as it is told.
TEST_F(ConversionRunTest, LineAnchorsNumberEveryLineWhateverTheBatches) {
  std::string scene;
  for (int i = 0; i < 700; ++i) {
    scene += "/* \"" + std::to_string(i) + "\r\n */ sphere { <" + std::to_string(i) + ", 1> }\r\n";
    if (i % 100 == 0) scene += "\n\n" + std::string(3000, 'x') + "\r";
  }
  // Met only once the page is begun, as it is not read through first: the page is begun
  // again, its lines counted from 1 again.
  scene += "caf\xE9\r\n";
  const std::vector<std::string> plain = testsupport::PageLines(Convert(scene));
  const convert::PageLayout layout{.title = "site/a.pov", .lineAnchors = true, .links = {}};
  for (convert::ConversionPolicy policy :
       {Batches(1 << 20, 0), Batches(300, 0), Batches(300, 3), Batches(64, 6)}) {
    policy.encodingAheadBytes = 0;
    SCOPED_TRACE(std::to_string(policy.batchBytes) + " bytes a batch, " +
                 std::to_string(policy.pipeline.workers) + " workers");
    WriteBytes(Scene(), scene);
    convert::ConvertScene(testsupport::DefaultLists(), Scene(), Page(), "velmora.css", policy,
                          layout);
    const std::vector<std::string> anchored = testsupport::PageLines(ReadBytes(Page()));
    ASSERT_EQ(anchored.size(), plain.size());
    EXPECT_EQ(anchored[6], "<title>site/a.pov</title>");
    const std::size_t firstLine = 10, lastLine = plain.size() - 3;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      std::string expected = plain[i];
      if (i == 6) continue;
      if (i >= firstLine && i < lastLine) {
        const std::string n = std::to_string(i - firstLine + 1);
        expected = R"(<a class="line" id="L)" + n + R"(" href="#L)" + n + R"("></a>)" + expected;
      }
      ASSERT_EQ(anchored[i], expected) << "page line " << i;
    }
  }
}

// The page with each link that a cut between batches split in two joined again: "</a>"
// straight before an opener of the same link.
std::string JoinedLinks(std::string page) {
  for (std::size_t close = page.find("</a><a href=\""); close != std::string::npos;
       close = page.find("</a><a href=\"", close + 1)) {
    const std::size_t opener = page.rfind("<a href=\"", close);
    const std::size_t openerEnd = page.find('>', opener) + 1;
    const std::string tag = page.substr(opener, openerEnd - opener);
    if (page.compare(close + 4, tag.size(), tag) == 0) page.erase(close, 4 + tag.size());
  }
  return page;
}

// Links lie over exactly their text, however the lines are cut into batches and a long line
// into pieces; one that straddles a span's tag is cut there, so that links and spans nest.
TEST_F(ConversionRunTest, LinksLieOverTheirTextWhateverTheBatches) {
  std::string scene;
  std::vector<convert::TextLink> links;
  const std::string longLine = std::string(30, 'x') + " Top";
  for (std::uint64_t i = 0; i < 300; ++i) {
    const std::uint64_t line = 2 * i + 1;
    scene += "  cylinder { 0, y*Top }\r\n" + longLine + "\r\n";
    links.push_back({line, 0, 5, "#L" + std::to_string(line)});
    links.push_back({line, 18, 21, "a%20b.inc.html#L2"});
    links.push_back({line + 1, 25, 34, "b.html"});
  }
  const std::string plain = Convert(scene);
  const convert::PageLayout layout{.title = kDefaultTitle, .lineAnchors = false, .links = links};
  std::vector<std::string> first;
  for (convert::ConversionPolicy policy :
       {Batches(1 << 20, 0), Batches(300, 0), Batches(300, 3), Batches(64, 6), Batches(7, 2)}) {
    SCOPED_TRACE(std::to_string(policy.batchBytes) + " bytes a batch, " +
                 std::to_string(policy.pipeline.workers) + " workers");
    WriteBytes(Scene(), scene);
    convert::ConvertScene(testsupport::DefaultLists(), Scene(), Page(), "velmora.css", policy,
                          layout);
    const std::string linked = ReadBytes(Page());
    EXPECT_EQ(testsupport::PageText(linked), testsupport::PageText(plain));
    const std::vector<std::string> lines = testsupport::PageLines(JoinedLinks(linked));
    if (first.empty()) {
      first = lines;
      EXPECT_EQ(
          lines.at(10),
          R"(<a href="#L1"> </a><strong class="POVkeyword"><a href="#L1"> cyl</a>inder</strong> )"
          R"(<strong class="POVbrace">{</strong> 0,<strong class="POVkeyword"> y</strong>)"
          R"(<strong class="POVoperator">*</strong><a href="a%20b.inc.html#L2">Top</a> )"
          R"(<strong class="POVbrace">}</strong>)");
      EXPECT_EQ(lines.at(11), std::string(25, 'x') + R"(<a href="b.html">xxxxx Top</a>)");
    }
    EXPECT_EQ(lines, first);
  }
}

// The first byte that is no UTF-8 comes after many batches: read through ahead, or else met
// after they were written and the page begun again, the page holds the Windows-1252 reading
// alone.
TEST_F(ConversionRunTest, ASceneThatIsNoUtf8AfterAllGetsAPageOfItsWindows1252Reading) {
  std::string scene;
  std::vector<std::string> shown;
  for (int i = 0; i < 3000; ++i) {
    scene += "caf\xC3\xA9 <" + std::to_string(i) + ">\r\n";
    shown.push_back("caf\xC3\x83\xC2\xA9 <" + std::to_string(i) + ">");
  }
  scene += "\xE9t\xE9\r\n";
  shown.push_back("\xC3\xA9t\xC3\xA9");
  for (std::uint64_t readAhead : {std::uint64_t{0}, scene.size()}) {
    for (unsigned workers : {0u, 3u}) {
      convert::ConversionPolicy policy = Batches(256, workers);
      policy.encodingAheadBytes = readAhead;
      const std::string page = Convert(scene, policy);
      EXPECT_EQ(testsupport::PageText(page), shown) << workers << " workers, " << readAhead;
      EXPECT_EQ(testsupport::PageLines(page).size(), shown.size() + 13) << workers << " workers";
      EXPECT_EQ(testsupport::FileNames(folder_.Path()),
                (std::set<std::string>{"page.html", "scene.pov"}))
          << "no page begun first is left behind";
    }
  }
}

TEST_F(ConversionRunTest, ExistingPageIsReplacedWhole) {
  WriteBytes(Page(), std::string(100000, 'x'));
  EXPECT_EQ(testsupport::PageLines(Convert("new\r\n", {}, "")).size(), 13u);
}

TEST_F(ConversionRunTest, FailedRunLeavesTheEarlierPageAsItWas) {
  const std::string earlier = Convert("earlier\r\n");
  fs::create_directory(folder_.Path() / "folder.html");
  struct Case {
    std::string target;
    int number;
  };
  const Case cases[] = {
      {folder_.File("missing/page.html"), platform::ErrorNumber::PathNotFound},
      {folder_.File("folder.html"), platform::ErrorNumber::PathFileAccessError},
      {"", platform::ErrorNumber::BadFileNameOrNumber},
  };
  WriteBytes(Scene(), "later\r\n");
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] {
                convert::ConvertScene(testsupport::DefaultLists(), Scene(), c.target, "velmora.css",
                                      {});
              }),
              c.number)
        << c.target;
  }
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "folder.html"));
  EXPECT_EQ(ErrorNumberOf([&] {
              convert::ConvertScene(testsupport::DefaultLists(), folder_.File("missing.pov"),
                                    Page(), "velmora.css", {});
            }),
            platform::ErrorNumber::FileNotFound);

  fs::permissions(Page(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(ErrorNumberOf([&] {
              convert::ConvertScene(testsupport::DefaultLists(), Scene(), Page(), "", {});
            }),
            platform::ErrorNumber::PermissionDenied);
  EXPECT_EQ(ReadBytes(Page()), earlier);
  EXPECT_EQ(testsupport::FileNames(folder_.Path()),
            (std::set<std::string>{"folder.html", "page.html", "scene.pov"}))
      << "no temporary file is left behind";
}

}  // namespace
