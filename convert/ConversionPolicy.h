// How a conversion spreads its work over the processors: when a scene is worth splitting,
// into how many parts, and how many threads build the page text. One value that the run
// passes into the stages, so that tests and the fuzzer can force each path on any machine.
#pragma once

#include <cstddef>

namespace convert {

struct ConversionPolicy {
  // A scene smaller than this is highlighted in one piece.
  std::size_t smallestSplitScene = std::size_t{1} << 20;
  // A larger one in at most this many parts, one per processor.
  std::size_t mostHighlightParts = 8;
  // The highlighted text of one batch of lines whose page text is built in one piece: enough
  // to be worth handing to another thread, little enough that a few batches ahead cost little.
  std::size_t pageBatchBytes = std::size_t{256} << 10;
  // Helpers for the page text beside the thread that writes it. Past a few, the writing of
  // the page file is what they would all wait for.
  unsigned mostPageTextWorkers = 4;
  // The processors the work is spread over.
  unsigned processors = 1;

  // The policy for the processors this process may run on.
  static ConversionPolicy ForThisMachine();

  // The parts a scene of `sceneBytes` is highlighted in: at least one.
  std::size_t HighlightParts(std::size_t sceneBytes) const;
  // The threads that build page text beside the one that writes the page.
  unsigned PageTextWorkers() const;
};

}  // namespace convert
