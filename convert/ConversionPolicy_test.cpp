#include "convert/ConversionPolicy.h"

#include <gtest/gtest.h>

namespace {

// Every worker can have a batch of its own while others wait to be read and written, and the
// writer wakes the reader before it could run out of batches.
TEST(ConversionPolicyTest, BatchesInFlightLeaveEveryWorkerABatch) {
  for (unsigned workers : {0u, 1u, 6u}) {
    const convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(workers);
    EXPECT_EQ(policy.pipeline.workers, workers);
    EXPECT_GE(policy.pipeline.slots, workers + 1) << workers << " workers";
    EXPECT_GE(policy.pipeline.wakeBatch, 1u) << workers << " workers";
    EXPECT_LT(policy.pipeline.wakeBatch, policy.pipeline.slots + (workers == 0))
        << workers << " workers";
    EXPECT_GT(policy.batchBytes, 0u);
  }
  EXPECT_EQ(convert::ConversionPolicy::WithWorkers(0).pipeline.slots, 1u)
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
    EXPECT_EQ(pipeline.slots, c.workers == 0 ? 1u : policy.pipeline.slots);
  }
}

}  // namespace
