#include "convert/ConversionPolicy.h"

#include <algorithm>

#include "platform/Workers.h"

namespace convert {
namespace {

// Past a few workers the writing of the page file is what they would all wait for.
constexpr unsigned kMostWorkers = 6;
// Batches read ahead of the workers and waiting for the writer, beside one per worker.
constexpr std::size_t kBatchesBesideWorkers = 4;

}  // namespace

ConversionPolicy ConversionPolicy::ForThisMachine() {
  // The calling thread writes the page; on one processor it does everything.
  return WithWorkers(std::min(platform::ProcessorsAvailable() - 1, kMostWorkers));
}

ConversionPolicy ConversionPolicy::WithWorkers(unsigned workers) {
  ConversionPolicy policy;
  policy.workers = workers;
  policy.batchesInFlight = workers == 0 ? 1 : workers + kBatchesBesideWorkers;
  return policy;
}

}  // namespace convert
