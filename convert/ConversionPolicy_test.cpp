#include "convert/ConversionPolicy.h"

#include <gtest/gtest.h>

namespace {

// Every worker can have a window of its own while others wait to be read and written.
TEST(ConversionPolicyTest, WindowsInFlightLeaveEveryWorkerAWindow) {
  for (unsigned workers : {0u, 1u, 6u}) {
    const convert::ConversionPolicy policy = convert::ConversionPolicy::WithWorkers(workers);
    EXPECT_EQ(policy.workers, workers);
    EXPECT_GE(policy.windowsInFlight, workers + 1) << workers << " workers";
    EXPECT_GT(policy.windowBytes, 0u);
  }
  EXPECT_EQ(convert::ConversionPolicy::WithWorkers(0).windowsInFlight, 1u)
      << "one thread needs one window";
}

}  // namespace
