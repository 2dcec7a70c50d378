// How a conversion streams its scene: the size of the batches of lines it is read, highlighted
// and written in, how many are in flight at once, and how many threads work on them. One
// value that the run passes into the stages, so that tests and the fuzzer can force each path
// on any machine.
#pragma once

#include <cstddef>

namespace convert {

struct ConversionPolicy {
  // The scene text a batch holds at least, in whole lines (a longer line makes its batch as
  // large as the line). A batch's page text can be about forty times its scene text (a
  // scene of "<"), so batches stay small.
  std::size_t batchBytes = std::size_t{128} << 10;
  // Batches in memory at once: being read, highlighted and turned into page text, or waiting
  // to be written.
  std::size_t batchesInFlight = 1;
  // Threads that highlight batches and build their page text, beside the thread that reads
  // the scene and the one that writes the page; none does it all on the calling thread.
  unsigned workers = 0;

  // The policy for the processors this process may run on.
  static ConversionPolicy ForThisMachine();
  // The same with `workers` workers, and room for them all to be busy.
  static ConversionPolicy WithWorkers(unsigned workers);
};

}  // namespace convert
