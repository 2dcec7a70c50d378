#include "convert/ConversionPolicy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Every worker can have a batch of its own while others wait to be read and written, and the
// writer wakes the reader before it could run out of batches.
TEST(ConversionPolicyTest, BatchesInFlightLeaveEveryWorkerABatch) {
  for (unsigned workers : {0u, 1u, 6u}) {
    const convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(workers);
    EXPECT_EQ(policy.pipeline.workers, workers);
    EXPECT_GE(policy.pipeline.slotCount, workers + 1) << workers << " workers";
    EXPECT_GE(policy.pipeline.wakeBatch, 1u) << workers << " workers";
    EXPECT_LT(policy.pipeline.wakeBatch, policy.pipeline.slotCount + (workers == 0))
        << workers << " workers";
    EXPECT_GT(policy.batchBytes, 0u);
  }
  EXPECT_EQ(convert::ConversionPolicy::WithWorkers(0).pipeline.slotCount, 1u)
      << "one thread needs one batch";
}

// A scene of a batch or two is converted without threads; one byte more gets the pipeline.
TEST(ConversionPolicyTest, OnlyScenesPastTheirBatchesWithoutThreadsGetThreads) {
  convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(3);
  policy.batchBytes = 100;
  struct Case {
    std::size_t batchesWithoutThreads;
    std::uint64_t sceneBytes;
    unsigned workers;
  };
  for (const Case& c : {Case{2, 0, 0}, Case{2, 200, 0}, Case{2, 201, 3}, Case{0, 1, 3},
                        Case{0, 0, 0}, Case{5, 501, 3}}) {
    policy.batchesWithoutThreads = c.batchesWithoutThreads;
    const platform::PipelineSettings pipeline = policy.PipelineFor(c.sceneBytes);
    EXPECT_EQ(pipeline.workers, c.workers)
        << c.sceneBytes << " bytes, " << c.batchesWithoutThreads << " batches without threads";
    EXPECT_EQ(pipeline.slotCount, c.workers == 0 ? 1u : policy.pipeline.slotCount);
  }
}

// A run's scenes and each scene's workers share the processors: a scene for each processor
// when there are enough of them, the processors left over as workers of the few, and no
// threads at all on one processor.
TEST(ConversionPolicyTest, ScenesAtOnceAndTheirWorkersShareTheProcessors) {
  const struct {
    std::size_t scenes;
    unsigned processors, inFlight, workers;
  } cases[] = {
      {1, 1, 0, 0},   {200, 1, 0, 0},   {1, 15, 0, 6}, {0, 15, 0, 6},
      {2, 15, 2, 6},  {4, 15, 4, 2},    {8, 15, 8, 0}, {200, 15, 15, 0},
      {200, 8, 8, 0}, {200, 64, 16, 3}, {3, 2, 2, 0},  {200, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const convert::ConversionPolicy policy = convert::ConversionPolicy::For(c.scenes, c.processors);
    const std::string what =
        std::to_string(c.scenes) + " scenes, " + std::to_string(c.processors) + " processors";
    EXPECT_EQ(policy.scenes.workers, c.inFlight) << what;
    EXPECT_EQ(policy.pipeline.workers, c.workers) << what;
    EXPECT_GE(policy.scenes.slotCount, std::max(policy.scenes.workers, 1u)) << what;
    EXPECT_LE(policy.scenes.workers * (policy.pipeline.workers + 1), std::max(c.processors, 1u))
        << what;
  }
}

}  // namespace
