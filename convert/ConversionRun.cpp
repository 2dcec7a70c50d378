#include "convert/ConversionRun.h"

#include <atomic>
#include <memory>
#include <new>
#include <optional>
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
    const std::size_t bound = modVELMORA::PageTextBound(scene);
    if (capacity_ < bound) {
      // Room that cannot be had leaves the text as it was, to be filled again.
      bytes_ = std::make_unique_for_overwrite<char[]>(RoomToSpare(bound));
      capacity_ = RoomToSpare(bound);
    }
    const modVELMORA::WrittenPageLines written =
        modVELMORA::WritePageLines(definition, scene, open, bytes_.get());
    size_ = static_cast<std::size_t>(written.end - bytes_.get());
    return written.open;
  }
  std::string_view Text() const noexcept { return {bytes_.get(), size_}; }

 private:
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
  modVELMORA::OpenSpans entry;  // what the highlighting took to be open at the start
  modVELMORA::OpenSpans exit;
  PageText page;

  void Highlight(const modVELMORA::HighlighterDefinition& definition, modVELMORA::OpenSpans open) {
    entry = open;
    exit = page.Fill(definition, scene, open);
  }
};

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
               BodyWriter page, std::size_t batchBytes,
               const platform::PipelineSettings& pipeline) {
  std::vector<LineBatch> batches(pipeline.slotCount);
  std::atomic<bool> startOver = false;
  modVELMORA::OpenSpans open;  // what the batches settled so far leave open
  platform::RunPipelineConsumedByWorkers(
      pipeline,
      [&](std::size_t slot) {
        LineBatch& batch = batches[slot];
        switch (scene.ReadBatch(batchBytes, batch.text, batch.scene)) {
          case modFileIO::SceneReader::ReadResult::Lines: return true;
          case modFileIO::SceneReader::ReadResult::StartOver: startOver = true; return false;
          case modFileIO::SceneReader::ReadResult::End: break;
        }
        return false;
      },
      [&](std::size_t slot) {
        // Beside other batches, a batch is taken to start outside strings and comments,
        // as nearly every one does; on its own, what the one before left open is known.
        batches[slot].Highlight(definition, pipeline.workers == 0 ? open : modVELMORA::OpenSpans{});
      },
      [&](std::size_t slot) {
        LineBatch& batch = batches[slot];
        if (startOver) return;
        // A batch that really starts inside a string or comment is done again from there.
        if (batch.entry != open) batch.Highlight(definition, open);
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
                       pipeline)) {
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
