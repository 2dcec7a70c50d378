// Every decision of a conversion run, made once for the run: the size of the batches of lines
// a scene is read, highlighted and written in, the scenes too small for threads, the threads
// and batches of a scene's pipeline, and when the page's disk writes start. One value that
// the run passes into the stages, so that tests and the fuzzer can force each path on any
// machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/TextOutputFile.h"
#include "platform/Workers.h"

namespace convert {

struct ConversionPolicy {
  // The scene text a batch holds at least, in whole lines (a longer line makes its batch as
  // large as the line). A batch's page text can be about forty times its scene text (a
  // scene of "<"), so batches stay small.
  std::size_t batchBytes = std::size_t{128} << 10;
  // Scenes of up to this many batches are converted on the calling thread alone: threads
  // cost more than they save on a batch or two.
  std::size_t batchesWithoutThreads = 2;
  // A scene's batches: `slots` in memory at once (being read, highlighted and turned into
  // page text, or waiting to be written), `workers` threads that highlight them and build
  // their page text beside the thread that reads the scene and the one that writes the page.
  platform::PipelineSettings pipeline;
  // When the disk writes of a page that replaces another start early.
  platform::WritebackSettings writeback;

  // The pipeline a scene of `sceneBytes` is converted with.
  platform::PipelineSettings PipelineFor(std::uint64_t sceneBytes) const;

  // The policy for the processors this process may run on.
  static ConversionPolicy ForThisMachine();
  // The same with `workers` workers, and room for them all to be busy.
  static ConversionPolicy WithWorkers(unsigned workers);
};

}  // namespace convert
