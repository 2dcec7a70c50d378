#include "convert/ConversionPolicy.h"

#include <algorithm>

namespace convert {
namespace {

// Past a few workers the writing of the page file is what they would all wait for.
constexpr unsigned kMostWorkers = 6;
// Batches read ahead of the workers and waiting for the writer, beside one per worker.
constexpr std::size_t kBatchesBesideWorkers = 4;
// The share of a scene's batches the writer frees before it wakes the reader.
constexpr std::size_t kSlotsPerWake = 4;

}  // namespace

platform::PipelineSettings ConversionPolicy::PipelineFor(std::uint64_t sceneBytes) const {
  if (sceneBytes <= std::uint64_t{batchesWithoutThreads} * batchBytes) return {};
  return pipeline;
}

ConversionPolicy ConversionPolicy::ForThisMachine() {
  // The calling thread writes the page; on one processor it does everything.
  return WithWorkers(std::min(platform::ProcessorsAvailable() - 1, kMostWorkers));
}

ConversionPolicy ConversionPolicy::WithWorkers(unsigned workers) {
  ConversionPolicy policy;
  policy.pipeline.workers = workers;
  policy.pipeline.slots = workers == 0 ? 1 : workers + kBatchesBesideWorkers;
  policy.pipeline.wakeBatch = std::max<std::size_t>(1, policy.pipeline.slots / kSlotsPerWake);
  return policy;
}

}  // namespace convert
