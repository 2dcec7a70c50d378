#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A stream of numbered items: each slot holds the number read into it and, once worked, a
// text that names the number, long now and then so that slots keep memory of their own.
struct NumberStream {
  explicit NumberStream(std::size_t slots, std::size_t items)
      : read(slots), text(slots), count(items) {}

  bool Read(std::size_t slot) {
    if (next == count) return false;
    read[slot] = next++;
    return true;
  }
  void Work(std::size_t slot) {
    text[slot] = std::to_string(read[slot]) + std::string(read[slot] % 3 == 0 ? 5000 : 1, '.');
  }
  static std::string Expected(std::size_t items) {
    std::string expected;
    for (std::size_t item = 0; item < items; ++item) {
      expected += std::to_string(item) + std::string(item % 3 == 0 ? 5000 : 1, '.');
    }
    return expected;
  }

  std::vector<std::size_t> read;
  std::vector<std::string> text;
  std::size_t count;
  std::size_t next = 0;
};

// Every way of waking the reader, from each freed slot to never before the consumer waits,
// keeps every item and its order.
TEST(WorkersTest, RunPipelineHandsOnEveryItemInReadOrder) {
  for (std::size_t items : {0, 1, 2, 50, 333}) {
    for (unsigned workers : {0u, 1u, 4u}) {
      for (std::size_t slots : {1, 2, 9, 16}) {
        for (std::size_t wakeBatch : {std::size_t{1}, slots / 4, slots}) {
          NumberStream stream(slots, items);
          std::string consumed;
          platform::RunPipeline(
              {.slotCount = slots, .workers = workers, .wakeBatch = wakeBatch},
              [&](std::size_t slot) { return stream.Read(slot); },
              [&](std::size_t slot) { stream.Work(slot); },
              [&](std::size_t slot) { consumed += stream.text[slot]; });
          EXPECT_TRUE(consumed == NumberStream::Expected(items))
              << items << " items, workers " << workers << ", slots " << slots
              << ", reader woken every " << wakeBatch;
        }
      }
    }
  }
}

TEST(WorkersTest, RunPipelinePassesOnTheFirstFailureOfAnyStep) {
  struct Case {
    const char* failingStep;
    std::size_t failingItem;
  };
  for (const Case& c : {Case{"read", 120}, Case{"work", 7}, Case{"consume", 60}}) {
    for (unsigned workers : {0u, 4u}) {
      NumberStream stream(6, 200);
      std::size_t consumed = 0;
      auto failAt = [&](const char* step, std::size_t item) {
        if (std::string(step) == c.failingStep && item == c.failingItem) {
          throw std::runtime_error(step);
        }
      };
      EXPECT_THROW(platform::RunPipeline(
                       {.slotCount = 6, .workers = workers, .wakeBatch = 1},
                       [&](std::size_t slot) {
                         failAt("read", stream.next);
                         return stream.Read(slot);
                       },
                       [&](std::size_t slot) {
                         failAt("work", stream.read[slot]);
                         stream.Work(slot);
                       },
                       [&](std::size_t slot) {
                         failAt("consume", stream.read[slot]);
                         ++consumed;
                       }),
                   std::runtime_error)
          << c.failingStep << ", workers " << workers;
      EXPECT_LE(consumed, c.failingItem) << c.failingStep << ", workers " << workers;
    }
  }
}

}  // namespace
