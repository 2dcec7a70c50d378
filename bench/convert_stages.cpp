// convert_stages: where a conversion's time goes. Runs the stages of one conversion of SCENE
// to PAGE on their own, on this thread, batch after batch as the run streams them, and
// prints the best time of each over RUNS runs:
//
//   convert_stages SCENE PAGE [RUNS]
//
// "read scene" reads and decodes every batch; "highlight" turns batches already read into
// their page text (keywords, strings and the like as tags, entities, nothing written);
// "whole run" is the conversion on one core as the converter does it, the page file and its
// rename included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "convert/ConversionPolicy.h"
#include "convert/ConversionRun.h"
#include "convert/modFileIO.h"
#include "convert/modVELMORA.h"
#include "platform/Error.h"
#include "shell/modMain.h"

namespace {

double SecondsOf(const std::function<void()>& stage) {
  const auto start = std::chrono::steady_clock::now();
  stage();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Stage {
  const char* name;
  double best = 1e300;
  void Time(const std::function<void()>& stage) { best = std::min(best, SecondsOf(stage)); }
};

// The scene's batches, kept for the stages after reading. Its lines point into its own text,
// so a batch is never copied or moved.
struct LineBatch {
  LineBatch() = default;
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

  std::string text;
  convert::LineBuffer scene;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: convert_stages SCENE PAGE [RUNS]\n");
    return 2;
  }
  const std::string scene = argv[1];
  const std::string page = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const double sceneMegabytes = static_cast<double>(std::filesystem::file_size(scene)) / 1e6;
  const convert::ConversionPolicy oneCore;

  Stage read{"read scene"}, highlight{"highlight"}, whole{"whole run"};
  try {
    modMain::Main();
    // Made once, as a run makes it.
    const modVELMORA::HighlighterDefinition definition(modMain::objWordLists);
    // Kept from run to run, as a run's batches keep their memory from batch to batch: the
    // best time of a stage is then its work, not the system's first touch of its memory.
    std::list<LineBatch> batches;
    for (int run = 0; run < runs; ++run) {
      read.Time([&] {
        modFileIO::SceneReader reader(scene, definition);
        for (auto batch = batches.begin();; ++batch) {
          if (batch == batches.end()) batch = batches.emplace(batch);
          if (reader.ReadBatch(oneCore.batchBytes, batch->text, batch->scene) !=
              modFileIO::SceneReader::ReadResult::Lines) {
            batches.erase(batch, batches.end());
            break;
          }
        }
      });
      highlight.Time([&] {
        // One room for every batch in turn, as a batch of the run reuses its own.
        std::size_t most = 0;
        for (const LineBatch& batch : batches) {
          most = std::max(most, modVELMORA::PageTextBound(batch.scene));
        }
        const std::unique_ptr<char[]> room = std::make_unique_for_overwrite<char[]>(most);
        modVELMORA::OpenSpans open;
        for (const LineBatch& batch : batches) {
          open = modVELMORA::WritePageLines(definition, batch.scene, open, room.get()).open;
        }
      });
      whole.Time([&] {
        convert::ConvertScene(modMain::objWordLists, scene, page, "velmora.css", oneCore);
      });
    }
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "convert_stages: %s (error %d)\n", error.Description().c_str(),
                 error.Number());
    return 1;
  }
  for (const Stage& stage : {read, highlight, whole}) {
    std::printf("  %-11s %6.3f s  %7.1f MB/s of scene\n", stage.name, stage.best,
                sceneMegabytes / stage.best);
  }
  return 0;
}
