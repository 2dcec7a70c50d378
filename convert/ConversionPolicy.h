// Every decision of a conversion run, made once for the run: the size of the batches of lines
// a scene is read, highlighted and written in, the scenes read through first for their
// encoding, the scenes too small for threads, the threads
// and batches of a scene's pipeline, when the page's disk writes start, and how many scenes
// are converted at once. One value that the run passes into the stages, so that tests and
// the fuzzer can force each path on any machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/TextOutputFile.h"
#include "platform/Workers.h"

namespace convert {

struct ConversionPolicy {
  // The scene text a batch holds at least, in whole lines; a line longer than that is cut
  // inside, into batches of about this size. A batch's page text can be about forty times
  // its scene text (a scene of "<"), so batches stay small.
  std::size_t batchBytes = std::size_t{128} << 10;
  // Scenes of up to this many batches are converted on the calling thread alone: threads
  // cost more than they save on a batch or two.
  std::size_t batchesWithoutThreads = 2;
  // Scenes of up to this many bytes are read through once before they are converted, so that
  // one that is no UTF-8 is not converted as UTF-8 up to its first byte that is not and then
  // again: reading ahead costs one to five hundredths of converting a scene that is UTF-8,
  // and spares up to all of converting one twice.
  std::uint64_t encodingAheadBytes = std::uint64_t{16} << 20;
  // A scene's batches: `slotCount` in memory at once (being read, highlighted and turned into
  // page text, or waiting to be written), `workers` threads that highlight them, build their
  // page text and write it in turn, beside the thread that reads the scene.
  platform::PipelineSettings pipeline;
  // When the disk writes of a page that replaces another start early.
  platform::WritebackSettings writeback;
  // The scenes of a run of many, each an item of their own pipeline: `workers` scenes
  // converted at once (none: one after another on the calling thread), each with `pipeline`
  // above; `slotCount` scenes converted, or being converted, before the first of them is
  // reported, so that one long scene holds up the others only that far.
  platform::PipelineSettings scenes;

  // The pipeline a scene of `sceneBytes` is converted with.
  platform::PipelineSettings PipelineFor(std::uint64_t sceneBytes) const;

  // The policy for a run of `sceneCount` scenes on `processors` processors: up to a scene
  // for each processor at once, and the processors left over shared out as each scene's
  // workers.
  static ConversionPolicy For(std::size_t sceneCount, unsigned processors);
  // The policy for one scene at a time on the processors this process may run on.
  static ConversionPolicy ForThisMachine();
  // One scene at a time with `workers` workers, and room for them all to be busy.
  static ConversionPolicy WithWorkers(unsigned workers);
};

}  // namespace convert
