#include "convert/ConversionPolicy.h"

#include <algorithm>

#include "platform/PendingFiles.h"

namespace convert {
namespace {

// Past a few workers the writing of the page file is what they would all wait for.
constexpr unsigned kMostWorkers = 6;
// Batches read ahead of the workers and waiting for their turn to be written, beside one per
// worker.
constexpr std::size_t kBatchesBesideWorkers = 4;
// The share of the slots the consumer frees before it wakes the reader.
constexpr std::size_t kSlotsPerWake = 4;
// Past a few scenes at once the file system, which takes their pages' writes, is what they
// would all wait for. Each holds one temporary file at a time.
constexpr unsigned kMostScenesInFlight = 16;
static_assert(kMostScenesInFlight < platform::kMostPendingFiles,
              "a scene's temporary file, and a stylesheet's, are never refused");
// Scenes converted ahead of the one to be reported next, for each scene in flight.
constexpr std::size_t kScenesAheadOfEach = 4;

platform::PipelineSettings PipelineOf(unsigned workers, std::size_t slots) {
  return {.slotCount = slots,
          .workers = workers,
          .wakeBatch = std::max<std::size_t>(1, slots / kSlotsPerWake)};
}

}  // namespace

platform::PipelineSettings ConversionPolicy::PipelineFor(std::uint64_t sceneBytes) const {
  if (sceneBytes <= std::uint64_t{batchesWithoutThreads} * batchBytes) return {};
  return pipeline;
}

ConversionPolicy ConversionPolicy::For(std::size_t sceneCount, unsigned processors) {
  processors = std::max(processors, 1u);
  const unsigned inFlight =
      static_cast<unsigned>(std::min<std::size_t>({sceneCount, processors, kMostScenesInFlight}));
  // A scene's workers leave a processor to the thread that reads it; on a processor of its
  // own, the thread that converts it does everything.
  const unsigned perScene = processors / std::max(inFlight, 1u);
  ConversionPolicy policy = WithWorkers(std::min(perScene - 1, kMostWorkers));
  if (inFlight > 1) policy.scenes = PipelineOf(inFlight, inFlight * kScenesAheadOfEach);
  return policy;
}

ConversionPolicy ConversionPolicy::ForThisMachine() {
  return For(1, platform::ProcessorsAvailable());
}

ConversionPolicy ConversionPolicy::WithWorkers(unsigned workers) {
  ConversionPolicy policy;
  policy.pipeline = PipelineOf(workers, workers == 0 ? 1 : workers + kBatchesBesideWorkers);
  return policy;
}

}  // namespace convert
