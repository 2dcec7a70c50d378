#include "convert/ConversionPolicy.h"

#include <gtest/gtest.h>

namespace {

TEST(ConversionPolicyTest, PartsAndWorkersFollowTheProcessorsWithinTheirBounds) {
  struct Case {
    unsigned processors;
    std::size_t sceneBytes;
    std::size_t parts;
    unsigned pageTextWorkers;
  };
  const Case cases[] = {
      {1, std::size_t{64} << 20, 1, 0},
      {2, std::size_t{1} << 20, 2, 1},
      {2, (std::size_t{1} << 20) - 1, 1, 1},  // too small to split
      {15, std::size_t{64} << 20, 8, 4},
      {0, std::size_t{64} << 20, 1, 0},  // no processor counts as one
  };
  for (const Case& c : cases) {
    convert::ConversionPolicy policy;
    policy.processors = c.processors;
    EXPECT_EQ(policy.HighlightParts(c.sceneBytes), c.parts) << c.processors << " processors";
    EXPECT_EQ(policy.PageTextWorkers(), c.pageTextWorkers) << c.processors << " processors";
  }
}

}  // namespace
