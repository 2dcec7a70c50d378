// Arbitrary file bytes through the whole conversion in memory: the text layer, the reader,
// the highlighter with the default lists, and the page writer. Aborts (a finding) unless the
// page shows exactly the decoded scene lines and its body holds no tag but the spans'.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testsupport::LoadDefaultLists();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = testsupport::SceneLines(bytes);

  platform::TextStream stream(bytes);
  modFileIO::ReadLines(stream);
  Require(std::ranges::equal(modFileIO::strLines, expected),
          "the reader's lines differ from the decoded lines");

  modVELMORA::HighlightLines();
  const modFileIO::LineBuffer& highlighted = modFileIO::strLines;
  Require(highlighted.size() == expected.size(), "the highlighter changed the number of lines");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string text(highlighted[i]);
    std::erase_if(text, modConstants::IsSpanMark);
    Require(text == expected[i], "a highlighted line without its spans is not the scene line",
            expected[i]);
  }

  modFileIO::PageInMemory page;
  modFileIO::WritePage(highlighted, "velmora.css", page);
  std::vector<std::string_view> body;
  bool inBody = false;
  for (std::size_t start = 0, end; start < page.page.size(); start = end + 2) {
    end = page.page.find("\r\n", start);
    Require(end != std::string::npos, "a page line without CR LF");
    std::string_view line = std::string_view(page.page).substr(start, end - start);
    if (line == "</pre>") inBody = false;
    if (inBody) body.push_back(line);
    if (line == "<pre>") inBody = true;
  }
  Require(body.size() == expected.size(), "the page body has a different number of lines");
  for (std::string_view line : body) RequireOnlySpanTags(line);
  Require(testsupport::PageText(page.page) == expected, "the page does not show the scene text");
  return 0;
}
