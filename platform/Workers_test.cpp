#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(WorkersTest, RunTogetherRunsEveryTaskOnce) {
  for (std::size_t tasks : {0, 1, 2, 7, 100}) {
    for (unsigned helpers : {0u, 1u, 4u}) {
      std::vector<std::atomic<int>> runs(tasks);
      platform::RunTogether(tasks, helpers, [&](std::size_t index) { ++runs[index]; });
      for (std::size_t index = 0; index < tasks; ++index) {
        EXPECT_EQ(runs[index], 1) << index << " of " << tasks << ", helpers " << helpers;
      }
    }
  }
}

TEST(WorkersTest, RunTogetherPassesTheFirstFailureOnAfterEveryThreadEnded) {
  for (unsigned helpers : {0u, 3u}) {
    std::atomic<int> running{0};
    EXPECT_THROW(platform::RunTogether(50, helpers,
                                       [&](std::size_t index) {
                                         ++running;
                                         if (index == 5) {
                                           --running;
                                           throw std::runtime_error("task 5");
                                         }
                                         --running;
                                       }),
                 std::runtime_error)
        << "helpers " << helpers;
    EXPECT_EQ(running, 0) << "helpers " << helpers;
  }
}

// Batch b's text names b, and is long enough now and then to be more than a small string.
void ProduceNumbered(std::size_t batch, std::string& text) {
  EXPECT_TRUE(text.empty()) << batch;
  text = std::to_string(batch) + std::string(batch % 3 == 0 ? 5000 : 1, '.') + ';';
}

TEST(WorkersTest, ProduceInOrderHandsOnEveryBatchInOrder) {
  for (std::size_t batches : {0, 1, 2, 50, 333}) {
    for (unsigned workers : {0u, 1u, 4u}) {
      std::string expected;
      for (std::size_t batch = 0; batch < batches; ++batch) {
        std::string text;
        ProduceNumbered(batch, text);
        expected += text;
      }
      std::string consumed;
      platform::ProduceInOrder(batches, workers, ProduceNumbered,
                               [&](std::string_view text) { consumed += text; });
      EXPECT_TRUE(consumed == expected) << batches << " batches, workers " << workers;
    }
  }
}

TEST(WorkersTest, ProduceInOrderPassesOnAFailureOfEitherSide) {
  for (unsigned workers : {0u, 4u}) {
    std::size_t consumed = 0;
    EXPECT_THROW(platform::ProduceInOrder(
                     200, workers,
                     [](std::size_t batch, std::string& text) {
                       if (batch == 120) throw std::bad_alloc();
                       text.push_back('x');
                     },
                     [&](std::string_view) { ++consumed; }),
                 std::bad_alloc)
        << "workers " << workers;
    EXPECT_LE(consumed, 120u) << "workers " << workers;

    EXPECT_THROW(platform::ProduceInOrder(200, workers, ProduceNumbered,
                                          [](std::string_view text) {
                                            if (text.starts_with("7."))
                                              throw std::runtime_error("disk full");
                                          }),
                 std::runtime_error)
        << "workers " << workers;
  }
}

}  // namespace
