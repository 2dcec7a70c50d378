#include "convert/ConversionPolicy.h"

#include <gtest/gtest.h>

namespace {

// Every worker can have a batch of its own while others wait to be read and written.
TEST(ConversionPolicyTest, BatchesInFlightLeaveEveryWorkerABatch) {
  for (unsigned workers : {0u, 1u, 6u}) {
    const convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(workers);
    EXPECT_EQ(policy.workers, workers);
    EXPECT_GE(policy.batchesInFlight, workers + 1) << workers << " workers";
    EXPECT_GT(policy.batchBytes, 0u);
  }
  EXPECT_EQ(convert::ConversionPolicy::WithWorkers(0).batchesInFlight, 1u)
      << "one thread needs one batch";
}

}  // namespace
