// convert_stages: where a conversion's time goes. Runs the stages of one conversion of SCENE
// to PAGE on their own, on this thread, window after window as the run streams them, and
// prints the best time of each over RUNS runs:
//
//   convert_stages SCENE PAGE [RUNS]
//
// "read scene" reads and decodes every window; "highlight" and "page text" work on windows
// already read; "whole run" is the conversion on one core as the converter does it, the page
// file and its rename included.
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
#include "convert/PageWriter.h"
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

// The scene's windows, kept for the stages after reading.
struct Window {
  std::string text;
  convert::LineBuffer scene;
  convert::LineBuffer highlighted;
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

  Stage read{"read scene"}, highlight{"highlight"}, pageText{"page text"}, whole{"whole run"};
  try {
    modMain::Main();
    // Kept from run to run, as a run's windows keep their memory from window to window: the
    // best time of a stage is then its work, not the system's first touch of its memory.
    std::list<Window> windows;
    for (int run = 0; run < runs; ++run) {
      read.Time([&] {
        modFileIO::SceneReader reader(scene);
        for (auto window = windows.begin();; ++window) {
          if (window == windows.end()) window = windows.emplace(window);
          if (reader.ReadWindow(oneCore.windowBytes, window->text, window->scene) !=
              modFileIO::SceneReader::Window::Lines) {
            windows.erase(window, windows.end());
            break;
          }
        }
      });
      highlight.Time([&] {
        modVELMORA::OpenSpans open;
        for (Window& window : windows) {
          window.highlighted.Reuse();
          open = modVELMORA::HighlightLines(window.scene, open, window.highlighted);
        }
      });
      pageText.Time([&] {
        // One room for every window in turn, as a window of the run reuses its own.
        std::size_t most = 0;
        for (const Window& window : windows) {
          most = std::max(most, convert::PageTextBound(window.highlighted));
        }
        const std::unique_ptr<char[]> room = std::make_unique_for_overwrite<char[]>(most);
        for (const Window& window : windows)
          convert::WritePageLines(window.highlighted, room.get());
      });
      whole.Time([&] { convert::ConvertScene(scene, page, "velmora.css", oneCore); });
    }
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "convert_stages: %s (error %d)\n", error.Description().c_str(),
                 error.Number());
    return 1;
  }
  for (const Stage& stage : {read, highlight, pageText, whole}) {
    std::printf("  %-11s %6.3f s  %7.1f MB/s of scene\n", stage.name, stage.best,
                sceneMegabytes / stage.best);
  }
  return 0;
}
