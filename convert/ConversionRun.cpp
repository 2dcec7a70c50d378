#include "convert/ConversionRun.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/LineBuffer.h"
#include "convert/PageWriter.h"
#include "convert/modFileIO.h"
#include "convert/modVELMORA.h"
#include "platform/Error.h"
#include "platform/TextOutputFile.h"
#include "platform/Workers.h"

namespace convert {
namespace {

// The page text of a batch, in room that grows to the most its lines can make: what they
// do not take is never touched, and costs nothing.
class PageText {
 public:
  // Highlights `scene` into the page text from what `open` says is open at its start;
  // answers what is open after it.
  modVELMORA::OpenSpans Fill(const modVELMORA::HighlighterDefinition& definition,
                             const LineBuffer& scene, modVELMORA::OpenSpans open) {
    MakeRoom(modVELMORA::PageTextBound(scene));
    return Filled(modVELMORA::WritePageLines(definition, scene, open, bytes_.get()));
  }
  // The same with `links`, those of the lines of `scene`, which stands at `place`.
  modVELMORA::OpenSpans FillLinked(const modVELMORA::HighlighterDefinition& definition,
                                   const LineBuffer& scene, modVELMORA::OpenSpans open,
                                   std::span<const TextLink> links, modVELMORA::BatchPlace place) {
    MakeRoom(modVELMORA::LinkedPageTextBound(scene, links));
    return Filled(
        modVELMORA::WriteLinkedPageLines(definition, scene, open, links, place, bytes_.get()));
  }
  std::string_view Text() const noexcept { return {bytes_.get(), size_}; }

 private:
  void MakeRoom(std::size_t bound) {
    if (capacity_ >= bound) return;
    // Room that cannot be had leaves the text as it was, to be filled again.
    bytes_ = std::make_unique_for_overwrite<char[]>(RoomToSpare(bound));
    capacity_ = RoomToSpare(bound);
  }
  modVELMORA::OpenSpans Filled(const modVELMORA::WrittenPageLines& written) {
    size_ = static_cast<std::size_t>(written.end - bytes_.get());
    return written.open;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// One batch of the scene on its way through the stages. Each keeps its memory for the next
// batch it holds. Its lines point into its own text, so a batch is never copied or moved.
struct LineBatch {
  LineBatch() = default;
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

  std::string text;  // the scene text that `scene` points into
  LineBuffer scene;
  modVELMORA::BatchPlace place;  // where its lines stand in the scene
  modVELMORA::OpenSpans entry;   // what the highlighting took to be open at the start
  modVELMORA::OpenSpans exit;
  PageText page;

  // Highlights the batch from `open`, with the links of `links` that lie on its lines.
  void Highlight(const modVELMORA::HighlighterDefinition& definition, modVELMORA::OpenSpans open,
                 std::span<const TextLink> links) {
    entry = open;
    const std::span<const TextLink> onLines = LinksOnLines(links);
    exit = onLines.empty() ? page.Fill(definition, scene, open)
                           : page.FillLinked(definition, scene, open, onLines, place);
  }

 private:
  std::span<const TextLink> LinksOnLines(std::span<const TextLink> links) const {
    const std::uint64_t lastLine = place.firstLine + scene.size();
    const auto first = std::partition_point(links.begin(), links.end(), [&](const TextLink& link) {
      return link.line < place.firstLine;
    });
    const auto end = std::partition_point(
        first, links.end(), [&](const TextLink& link) { return link.line < lastLine; });
    return {first, end};
  }
};

// Where the batch after `batch` stands in the scene.
modVELMORA::BatchPlace PlaceAfter(const LineBatch& batch) {
  const std::size_t lines = batch.scene.size();
  if (lines == 0) return batch.place;
  const std::uint64_t lastLine = batch.place.firstLine + lines - 1;
  if (!batch.scene.LastLineGoesOn()) return {lastLine + 1, 0};
  const std::uint64_t lastStart = lines == 1 ? batch.place.firstColumn : 0;
  return {lastLine, lastStart + batch.scene[lines - 1].size()};
}

// The page text of the batches on its way into the page, in order: as it is, or with an
// anchor at the start of each line when the page has them, which is settled once a page.
class BodyWriter {
 public:
  BodyWriter(platform::TextOutputFile& page, bool lineAnchors) : page_(page) {
    if (lineAnchors) anchors_.emplace();
  }

  void Write(std::string_view pageText) {
    if (!anchors_) {
      page_.Write(pageText);
      return;
    }
    anchored_.clear();
    anchors_->Append(anchored_, pageText);
    page_.Write(anchored_);
  }

 private:
  platform::TextOutputFile& page_;
  std::optional<LineAnchors> anchors_;
  std::string anchored_;  // the page text with its anchors, its memory kept for the next batch
};

// Streams the scene into the page between its head and tail; false when the scene turned
// out not to be UTF-8, so that the page must be begun again.
bool WriteBody(const modVELMORA::HighlighterDefinition& definition, modFileIO::SceneReader& scene,
               BodyWriter page, std::size_t batchBytes, const platform::PipelineSettings& pipeline,
               std::span<const TextLink> links) {
  std::vector<LineBatch> batches(pipeline.slotCount);
  std::atomic<bool> startOver = false;
  modVELMORA::OpenSpans open;        // what the batches settled so far leave open
  modVELMORA::BatchPlace nextPlace;  // where the next batch read stands
  platform::RunPipelineConsumedByWorkers(
      pipeline,
      [&](std::size_t slot) {
        LineBatch& batch = batches[slot];
        switch (scene.ReadBatch(batchBytes, batch.text, batch.scene)) {
          case modFileIO::SceneReader::ReadResult::Lines:
            batch.place = nextPlace;
            nextPlace = PlaceAfter(batch);
            return true;
          case modFileIO::SceneReader::ReadResult::StartOver: startOver = true; return false;
          case modFileIO::SceneReader::ReadResult::End: break;
        }
        return false;
      },
      [&](std::size_t slot) {
        // Beside other batches, a batch is taken to start outside strings and comments,
        // as nearly every one does; on its own, what the one before left open is known.
        batches[slot].Highlight(definition, pipeline.workers == 0 ? open : modVELMORA::OpenSpans{},
                                links);
      },
      [&](std::size_t slot) {
        LineBatch& batch = batches[slot];
        if (startOver) return;
        // A batch that really starts inside a string or comment is done again from there.
        if (batch.entry != open) batch.Highlight(definition, open, links);
        open = batch.exit;
      },
      [&](std::size_t slot) {
        if (!startOver) page.Write(batches[slot].page.Text());
      });
  return !startOver;
}

}  // namespace

void ConvertScene(const wordlists::WordLists& lists, const std::string& strSource,
                  const std::string& strTarget, const std::string& strStyle,
                  const ConversionPolicy& policy, const PageLayout& layout) {
  const modVELMORA::HighlighterDefinition definition(lists);
  modFileIO::SceneReader scene(strSource, definition);
  try {
    scene.SettleEncodingAhead(policy.encodingAheadBytes);
    std::optional<platform::ProtectedFile> ownScene;
    if (scene.Identity()) ownScene = {*scene.Identity(), std::string(kOwnSceneRefusal)};
    platform::PipelineSettings pipeline = policy.PipelineFor(scene.FileSize());
    // A scene that is no UTF-8 after all is read again as Windows-1252, into a page begun
    // again; one that the threads ran short of memory for, on this thread alone.
    for (;;) {
      platform::TextOutputFile page(strTarget, ownScene, policy.writeback);
      std::string text;
      AppendPageHead(text, strStyle, layout.title);
      page.Write(text);
      try {
        if (!WriteBody(definition, scene, BodyWriter(page, layout.lineAnchors), policy.batchBytes,
                       pipeline, layout.links)) {
          continue;
        }
      } catch (...) {
        if (!pipeline.UsesThreads() || !platform::HandlingShortOfMemory()) throw;
        pipeline = {};
        scene.Rewind();
        continue;
      }
      text.clear();
      AppendPageTail(text);
      page.Write(text);
      page.Commit();
      return;
    }
  } catch (const std::bad_alloc&) {
    platform::Raise(platform::ErrorNumber::OutOfMemory, strTarget);
  }
}

}  // namespace convert
