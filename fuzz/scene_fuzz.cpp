// Arbitrary file bytes through the whole conversion in memory: the text layer, the reader,
// the highlighter with the default lists, and the page writer. Aborts (a finding) unless the
// page shows exactly the decoded scene lines and its body holds no tag but the spans'. Every
// input is also highlighted cut into parts and its page built in small batches on several
// threads, which must give the one-piece result byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ConversionPolicy.h"
#include "convert/PageWriter.h"
#include "convert/modConstants.h"
#include "convert/modFileIO.h"
#include "convert/modVELMORA.h"
#include "platform/FileSystemObject.h"
#include "testsupport/TestSupport.h"

namespace {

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

// Splits every scene, into 2 to 8 parts as the input's size picks, and builds its page text
// in batches of a few lines.
convert::ConversionPolicy SplittingPolicy(std::size_t size) {
  convert::ConversionPolicy policy;
  policy.smallestSplitScene = 0;
  policy.processors = 2 + static_cast<unsigned>(size % 7);
  policy.pageBatchBytes = 64;
  policy.mostPageTextWorkers = 2;
  return policy;
}

std::string PageOf(const convert::LineBuffer& highlighted,
                   const convert::ConversionPolicy& policy) {
  convert::PageInMemory page;
  convert::WritePage(highlighted, "velmora.css", page, policy);
  return std::move(page.page);
}

bool SameLines(const convert::LineBuffer& a, const convert::LineBuffer& b) {
  return std::ranges::equal(a, b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testsupport::LoadDefaultLists();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = testsupport::SceneLines(bytes);

  platform::TextStream stream(bytes);
  const convert::LineBuffer scene = modFileIO::ReadLines(stream);
  Require(std::ranges::equal(scene, expected), "the reader's lines differ from the decoded lines");

  const convert::ConversionPolicy onePiece;
  const convert::LineBuffer highlighted = modVELMORA::Highlight(scene, onePiece);
  Require(highlighted.size() == expected.size(), "the highlighter changed the number of lines");
  const convert::ConversionPolicy splitting = SplittingPolicy(size);
  Require(SameLines(modVELMORA::Highlight(scene, splitting), highlighted),
          "the scene highlighted in parts differs from the one-piece result");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string text(highlighted[i]);
    std::erase_if(text, modConstants::IsSpanMark);
    Require(text == expected[i], "a highlighted line without its spans is not the scene line",
            expected[i]);
  }

  const std::string page = PageOf(highlighted, onePiece);
  Require(PageOf(highlighted, splitting) == page,
          "the page built in batches differs from the one-piece page");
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
