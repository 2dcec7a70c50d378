// convert_stages: where a conversion's time goes. Runs the stages of one conversion of SCENE
// to PAGE on their own and prints the best time of each over RUNS runs:
//
//   convert_stages SCENE PAGE [RUNS]
//
// "page text" builds every page line without writing it (on as many processors as the page
// writer uses); "write page" is the whole writer, the file and its rename included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
};

// The page text without the file: each part is dropped once built.
class Discarded final : public convert::PageSink {
 public:
  void Write(std::string_view) override {}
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

  Stage read{"read scene"}, highlight{"highlight"}, pageText{"page text"}, write{"write page"};
  try {
    modMain::Main();
    const convert::ConversionPolicy policy = convert::ConversionPolicy::ForThisMachine();
    for (int run = 0; run < runs; ++run) {
      read.best = std::min(read.best, SecondsOf([&] { modFileIO::ReadSourceFile(scene); }));
      highlight.best =
          std::min(highlight.best, SecondsOf([&] { modVELMORA::HighlightLines(policy); }));
      pageText.best =
          std::min(pageText.best, SecondsOf([&] {
                     Discarded sink;
                     convert::WritePage(modFileIO::strLines, "velmora.css", sink, policy);
                   }));
      write.best = std::min(
          write.best, SecondsOf([&] { modFileIO::WriteHTMLFile(page, "velmora.css", policy); }));
    }
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "convert_stages: %s (error %d)\n", error.Description().c_str(),
                 error.Number());
    return 1;
  }
  for (const Stage& stage : {read, highlight, pageText, write}) {
    std::printf("  %-11s %6.3f s  %7.1f MB/s of scene\n", stage.name, stage.best,
                sceneMegabytes / stage.best);
  }
  return 0;
}
