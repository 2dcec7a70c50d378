// Word lists at scale: loading and sorting a 100,000-entry list file, and a million lookups
// of each kind, as a conversion of a large scene asks them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/FileSystemObject.h"
#include "platform/ProgramFolder.h"
#include "wordlists/modKeywords.h"
#include "wordlists/modOperators.h"
#include "wordlists/modSort.h"

namespace {

namespace fs = std::filesystem;

constexpr int kListEntries = 100'000;
constexpr int kLookups = 1'000'000;

// A program folder of the benchmark's own, removed at the end.
class ScratchProgramFolder {
 public:
  // The random number in the name keeps two runs at the same time from sharing a folder, and so
  // from deleting each other's files.
  ScratchProgramFolder()
      : path_(fs::temp_directory_path() /
              ("velmora-bench-" + std::to_string(std::random_device()()))) {
    fs::create_directories(path_);
    platform::SetProgramFolder(path_.string());
  }
  // A copy would name the same folder, and whichever object died first would delete it under the
  // other.
  ScratchProgramFolder(const ScratchProgramFolder&) = delete;
  ScratchProgramFolder& operator=(const ScratchProgramFolder&) = delete;
  // The setting is reset before the folder goes, so it does not name a deleted one. The error code
  // overload keeps a failed removal from throwing out of a destructor.
  ~ScratchProgramFolder() {
    platform::SetProgramFolder({});
    std::error_code error;
    fs::remove_all(path_, error);
  }
  fs::path File(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Gives distinct words, identifier_0 up to count - 1, and the fixed seed repeats their order from
// run to run, so timings compare like with like.
std::vector<std::string> ShuffledWords(int count) {
  std::vector<std::string> words;
  words.reserve(count);
  for (int i = 0; i < count; ++i) words.push_back("identifier_" + std::to_string(i));
  std::shuffle(words.begin(), words.end(), std::mt19937(42));
  return words;
}

// Binary mode writes the line ends as given; text mode on Windows would turn "\r\n" into "\r\r\n".
void WriteListFile(const fs::path& path, const std::vector<std::string>& words) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& word : words) out << word << "\r\n";
}

void BM_LoadAndSortKeywordFile(benchmark::State& state) {
  ScratchProgramFolder folder;
  WriteListFile(folder.File("keywords.txt"), ShuffledWords(kListEntries));
  wordlists::WordLists lists;
  for (auto _ : state) {
    modKeywords::LoadKeywords(lists);
    benchmark::DoNotOptimize(lists.strKeywords().data());
  }
  state.SetItemsProcessed(state.iterations() * kListEntries);
}
BENCHMARK(BM_LoadAndSortKeywordFile)->Unit(benchmark::kMillisecond);

void BM_SortArray(benchmark::State& state) {
  const std::vector<std::string> shuffled = ShuffledWords(kListEntries);
  for (auto _ : state) {
    // The sort works in place, so each round needs a fresh shuffled copy; otherwise later rounds
    // would time sorting sorted words. The copying is kept off the clock.
    state.PauseTiming();
    std::vector<std::string> items = shuffled;
    state.ResumeTiming();
    modSort::SortArray(items, true, false);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * kListEntries);
}
BENCHMARK(BM_SortArray)->Unit(benchmark::kMillisecond);

// Words as a scene's text offers them: keywords, and about as many names that are not.
std::vector<std::string> SceneWords(const wordlists::WordLists& lists) {
  // The list must not be empty, since its size is the divisor of the remainder below.
  const std::vector<std::string>& keywords = lists.strKeywords();
  std::vector<std::string> words;
  std::mt19937 random(7);
  // The count must stay a power of two that matches the mask 4095 in LookUpSceneWords.
  for (int i = 0; i < 4096; ++i) {
    const std::string& keyword = keywords[random() % keywords.size()];
    // Even places keep the keyword and odd ones get the prefix: identifier_7 becomes
    // My_identifier_7, which the large list does not hold.
    words.push_back(i % 2 == 0 ? keyword : "My_" + keyword);
  }
  return words;
}

// A million keyword lookups in the keyword list of `lists`.
void LookUpSceneWords(benchmark::State& state, const wordlists::WordLists& lists) {
  const std::vector<std::string> words = SceneWords(lists);
  for (auto _ : state) {
    int found = 0;
    // The mask wraps the index as i % 4096 would: a million lookups go through the words 244
    // times, then ask the first 576 once more. The sum gives the compiler a result it cannot
    // discard.
    for (int i = 0; i < kLookups; ++i) found += lists.IsKeyword(words[i & 4095]);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}

// The new folder holds no keywords.txt, so the lookups run on whatever LoadKeywords provides
// without one.
void BM_IsKeywordDefaultList(benchmark::State& state) {
  ScratchProgramFolder folder;
  wordlists::WordLists lists;
  modKeywords::LoadKeywords(lists);
  LookUpSceneWords(state, lists);
}
BENCHMARK(BM_IsKeywordDefaultList)->Unit(benchmark::kMillisecond);

void BM_IsKeywordLargeList(benchmark::State& state) {
  ScratchProgramFolder folder;
  WriteListFile(folder.File("keywords.txt"), ShuffledWords(kListEntries));
  wordlists::WordLists lists;
  modKeywords::LoadKeywords(lists);
  LookUpSceneWords(state, lists);
}
BENCHMARK(BM_IsKeywordLargeList)->Unit(benchmark::kMillisecond);

void BM_IsOperatorOneCharacter(benchmark::State& state) {
  ScratchProgramFolder folder;
  wordlists::WordLists lists;
  modOperators::LoadOperators(lists);
  const std::string scene = "sphere { <0, 1, 0>, 1 } // unit ball\r\n#declare R = 2*pi/3;";
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
      // Each view covers one character of the text in place, so no string is built per lookup. The
      // text has 58 characters, so i = 58 starts again at the first.
      found += lists.IsOperator(std::string_view(&scene[i % scene.size()], 1));
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_IsOperatorOneCharacter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
