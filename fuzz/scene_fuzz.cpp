// Arbitrary file bytes through the whole conversion: the text layer, the batched reader, the
// highlighter with the default lists, and the page writer. Aborts (a finding) unless the page
// shows exactly the scene lines as a whole-file decoding reads them and its body holds no tag
// but the spans'. Every input is also converted in batches of a few bytes, its lines cut
// inside, several at once on worker threads, and in batches that cut a word a few of them
// long, which must give the one-batch page byte for byte; and highlighted on its own, which
// must only add marks, the marks that the page text shows as tags. With line anchors, in
// small batches, the page is the same with an anchor at the start of each line. What the
// scene declares and uses is read the same in any batches, and the page with the links of the
// scene read as a site of its own is, without those links' tags, the page without them, in
// any batches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ConversionPolicy.h"
#include "convert/ConversionRun.h"
#include "convert/LineBuffer.h"
#include "convert/SceneFacts.h"
#include "convert/SiteLinks.h"
#include "convert/modConstants.h"
#include "convert/modFileIO.h"
#include "convert/modVELMORA.h"
#include "testsupport/TestSupport.h"

namespace {

std::unique_ptr<testsupport::TempFolder> folder;

void Require(bool ok, std::string_view what, std::string_view detail = {}) {
  if (ok) return;
  std::fprintf(stderr, "scene_fuzz: %.*s\n  %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool IsSpanTag(std::string_view tag) {
  for (char mark :
       {modConstants::kKeywordOpener, modConstants::kCommentOpener, modConstants::kStringOpener,
        modConstants::kBraceOpener, modConstants::kOperatorOpener, modConstants::kCloser}) {
    if (tag == modConstants::TagForMark(mark)) return true;
  }
  return false;
}

// Every "<" of a body line opens one of the span tags, and no ">" stands outside a tag.
void RequireOnlySpanTags(std::string_view line) {
  std::size_t pos = 0;
  while ((pos = line.find_first_of("<>", pos)) != std::string_view::npos) {
    Require(line[pos] == '<', "a bare \">\" in the page body", line);
    std::size_t end = line.find('>', pos);
    Require(end != std::string_view::npos, "an unclosed tag in the page body", line);
    Require(IsSpanTag(line.substr(pos, end + 1 - pos)), "a foreign tag in the page body", line);
    pos = end + 1;
  }
}

// Batches of 1 to 13 bytes on two workers, threads even for the smallest scene, the reader
// woken at every batch or at every few, and the page's disk writes started every few bytes or
// never early, as the input's size picks.
convert::ConversionPolicy SmallBatches(std::size_t size) {
  convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(2);
  policy.batchBytes = 1 + size % 13;
  policy.batchesWithoutThreads = 0;
  policy.pipeline.wakeBatch = 1 + size % policy.pipeline.slotCount;
  policy.writeback.step = size % 2 == 0 ? 1 + size % 97 : policy.writeback.step;
  // A scene that is no UTF-8 is then started over, not read through ahead.
  policy.encodingAheadBytes = size % 3 == 0 ? 0 : policy.encodingAheadBytes;
  return policy;
}

// Batches just long enough for a word to go out in several, more of it on either side of
// each cut than any keyword holds.
convert::ConversionPolicy WordBatches(std::size_t size) {
  convert::ConversionPolicy policy = SmallBatches(size);
  const modVELMORA::HighlighterDefinition definition(testsupport::DefaultLists());
  policy.batchBytes = modFileIO::LeastBatchThatCutsWords(definition) + size % 13;
  return policy;
}

std::string PageOf(const std::string& scene, const convert::ConversionPolicy& policy,
                   const convert::PageLayout& layout = {}) {
  const std::string page = folder->File("page.html");
  convert::ConvertScene(testsupport::DefaultLists(), scene, page, "velmora.css", policy, layout);
  return testsupport::ReadBytes(page);
}

// `page` with each line of its body begun by the anchor of its number.
std::string WithLineAnchors(std::string_view page) {
  std::string anchored;
  bool inBody = false;
  std::size_t line = 0;
  for (std::size_t start = 0, end; start < page.size(); start = end + 2) {
    end = page.find("\r\n", start);
    const std::string_view text = page.substr(start, end - start);
    if (text == "</pre>") inBody = false;
    if (inBody) {
      const std::string n = std::to_string(++line);
      anchored += R"(<a class="line" id="L)" + n + R"(" href="#L)" + n + R"("></a>)";
    }
    anchored.append(text).append("\r\n");
    if (text == "<pre>") inBody = true;
  }
  return anchored;
}

// Highlighted on its own, the scene gets only marks, and its page text is those marks as tags.
void RequireHighlightingOnlyAddsMarks(const std::vector<std::string>& lines) {
  const modVELMORA::HighlighterDefinition definition(testsupport::DefaultLists());
  const convert::LineBuffer scene(lines);
  convert::LineBuffer highlighted;
  modVELMORA::HighlightLines(definition, scene, {}, highlighted);
  std::string page(modVELMORA::PageTextBound(scene), '\0');
  page.resize(static_cast<std::size_t>(
      modVELMORA::WritePageLines(definition, scene, {}, page.data()).end - page.data()));
  Require(page == testsupport::PageLinesOf(highlighted),
          "the page text differs from the highlighted lines' marks as tags");
  Require(highlighted.size() == lines.size(), "the highlighter changed the number of lines");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text(highlighted[i]);
    std::erase_if(text, modConstants::IsSpanMark);
    Require(text == lines[i], "a highlighted line without its spans is not the scene line",
            lines[i]);
  }
}

// The facts of a scene as text, to be told apart.
std::string FactsText(const convert::SceneFacts& facts) {
  std::string text = std::to_string(facts.lines) + "\n";
  for (const convert::SceneFact& fact : facts.facts) {
    text += std::to_string(static_cast<int>(fact.kind)) + " " + fact.name + " " +
            std::to_string(fact.spot.line) + ":" + std::to_string(fact.spot.begin) + "-" +
            std::to_string(fact.spot.end) + (fact.object ? " object" : "") + "\n";
  }
  return text;
}

// `page` without the tags of the links laid over its text.
std::string WithoutLinks(std::string page) {
  for (std::size_t pos; (pos = page.find("<a href=\"")) != std::string::npos;) {
    page.erase(pos, page.find("\">", pos) + 2 - pos);
  }
  for (std::size_t pos; (pos = page.find("</a>")) != std::string::npos;) page.erase(pos, 4);
  return page;
}

// The scene read as a site of its own: its facts the same in any batches, and its page with
// the links of its includes and names the page without them but for the links' tags.
void RequireLinkedPageIsThePage(const std::string& scene, const std::string& page,
                                std::size_t size) {
  const modVELMORA::HighlighterDefinition definition(testsupport::DefaultLists());
  std::vector<convert::SiteScene> site(1);
  site[0] = {.path = scene,
             .page = folder->File("page.html"),
             .facts = convert::ReadSceneFacts(definition, scene, 1 << 16)};
  Require(FactsText(*site[0].facts) ==
              FactsText(convert::ReadSceneFacts(definition, scene, 1 + size % 13)),
          "the scene's facts differ when it is read in small batches");
  convert::SettleIncludes(site, {});
  const std::vector<convert::TextLink> links =
      convert::LinksOf(site, 0, {.includes = true, .names = true});
  for (std::size_t i = 1; i < links.size(); ++i) {
    const bool ordered = links[i - 1].line < links[i].line ||
                         (links[i - 1].line == links[i].line && links[i - 1].end <= links[i].begin);
    Require(ordered, "the links overlap or are out of order");
  }
  for (const convert::ConversionPolicy& policy : {SmallBatches(size), WordBatches(size)}) {
    const std::string linked = PageOf(scene, policy, {.links = links});
    Require(WithoutLinks(linked) == page, "the linked page without its links is not the page");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testsupport::DefaultLists();
  folder = std::make_unique<testsupport::TempFolder>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = testsupport::SceneLines(bytes);
  RequireHighlightingOnlyAddsMarks(expected);

  const std::string scene = folder->File("scene.pov");
  testsupport::WriteBytes(scene, bytes);
  const std::string page = PageOf(scene, convert::ConversionPolicy{});
  Require(PageOf(scene, SmallBatches(size)) == page,
          "the page converted in small batches differs from the one-batch page");
  Require(PageOf(scene, SmallBatches(size), {.lineAnchors = true}) == WithLineAnchors(page),
          "the page with line anchors is not the page with an anchor at each line's start");
  Require(PageOf(scene, WordBatches(size)) == page,
          "the page converted in batches that cut long words differs from the one-batch page");
  RequireLinkedPageIsThePage(scene, page, size);

  std::vector<std::string_view> body;
  bool inBody = false;
  for (std::size_t start = 0, end; start < page.size(); start = end + 2) {
    end = page.find("\r\n", start);
    Require(end != std::string::npos, "a page line without CR LF");
    std::string_view line = std::string_view(page).substr(start, end - start);
    if (line == "</pre>") inBody = false;
    if (inBody) body.push_back(line);
    if (line == "<pre>") inBody = true;
  }
  Require(body.size() == expected.size(), "the page body has a different number of lines");
  for (std::string_view line : body) RequireOnlySpanTags(line);
  Require(testsupport::PageText(page) == expected, "the page does not show the scene text");
  return 0;
}
