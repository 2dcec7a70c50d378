#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "testsupport/TestSupport.h"

namespace {

// A stream of numbered items: each slot holds the number read into it and, once worked, a
// text that names the number, long now and then so that slots keep memory of their own. Once
// settled, an item also names the item settled before it, which only settling in read order
// gets right, and unguarded, so that the sanitizer sees steps that overlap.
struct NumberStream {
  explicit NumberStream(std::size_t slots, std::size_t items)
      : read(slots), text(slots), before(slots), count(items) {}

  bool Read(std::size_t slot) {
    if (next == count) return false;
    read[slot] = next++;
    return true;
  }
  void Work(std::size_t slot) {
    text[slot] = std::to_string(read[slot]) + std::string(read[slot] % 3 == 0 ? 5000 : 1, '.');
  }
  void Settle(std::size_t slot) {
    before[slot] = lastSettled;
    lastSettled = std::to_string(read[slot]);
  }
  std::string Settled(std::size_t slot) const { return before[slot] + ">" + text[slot]; }
  static std::string Expected(std::size_t items) {
    std::string expected;
    for (std::size_t item = 0; item < items; ++item) {
      expected += (item == 0 ? std::string() : std::to_string(item - 1)) + ">" +
                  std::to_string(item) + std::string(item % 3 == 0 ? 5000 : 1, '.');
    }
    return expected;
  }

  std::vector<std::size_t> read;
  std::vector<std::string> text;
  std::vector<std::string> before;
  std::string lastSettled;
  std::size_t count;
  std::size_t next = 0;
};

using Step = std::function<void(std::size_t)>;

// The two ways the steps in read order are taken, each run with the same four steps: on the
// calling thread, settling as it consumes, or by the workers.
struct Mode {
  const char* name;
  bool settlesOnWorkers;
  void (*run)(const platform::PipelineSettings&, const std::function<bool(std::size_t)>& read,
              const Step& work, const Step& settle, const Step& consume);
};
const Mode kModes[] = {
    {"consumed by the calling thread", false,
     [](const platform::PipelineSettings& settings, const std::function<bool(std::size_t)>& read,
        const Step& work, const Step& settle, const Step& consume) {
       platform::RunPipeline(settings, read, work, [&](std::size_t slot) {
         settle(slot);
         consume(slot);
       });
     }},
    {"consumed by the workers", true, platform::RunPipelineConsumedByWorkers},
};

// Every way of waking the reader, from each freed slot to never before the consumer waits,
// keeps every item and its order.
TEST(WorkersTest, RunPipelineHandsOnEveryItemInReadOrder) {
  for (const Mode& mode : kModes) {
    for (std::size_t items : {0, 1, 2, 50, 333}) {
      for (unsigned workers : {0u, 1u, 4u}) {
        for (std::size_t slots : {1, 2, 9, 16}) {
          for (std::size_t wakeBatch : {std::size_t{1}, slots / 4, slots}) {
            NumberStream stream(slots, items);
            std::string consumed;
            mode.run(
                {.slotCount = slots, .workers = workers, .wakeBatch = wakeBatch},
                [&](std::size_t slot) { return stream.Read(slot); },
                [&](std::size_t slot) { stream.Work(slot); },
                [&](std::size_t slot) { stream.Settle(slot); },
                [&](std::size_t slot) { consumed += stream.Settled(slot); });
            EXPECT_TRUE(consumed == NumberStream::Expected(items))
                << mode.name << ": " << items << " items, workers " << workers << ", slots "
                << slots << ", reader woken every " << wakeBatch;
          }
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
  for (const Mode& mode : kModes) {
    for (const Case& c :
         {Case{"read", 120}, Case{"work", 7}, Case{"settle", 33}, Case{"consume", 60}}) {
      for (unsigned workers : {0u, 4u}) {
        NumberStream stream(6, 200);
        std::size_t consumed = 0;
        auto failAt = [&](const char* step, std::size_t item) {
          if (std::string(step) == c.failingStep && item == c.failingItem) {
            throw std::runtime_error(step);
          }
        };
        EXPECT_THROW(mode.run(
                         {.slotCount = 6, .workers = workers, .wakeBatch = 1},
                         [&](std::size_t slot) {
                           failAt("read", stream.next);
                           return stream.Read(slot);
                         },
                         [&](std::size_t slot) {
                           failAt("work", stream.read[slot]);
                           stream.Work(slot);
                         },
                         [&](std::size_t slot) { failAt("settle", stream.read[slot]); },
                         [&](std::size_t slot) {
                           failAt("consume", stream.read[slot]);
                           ++consumed;
                         }),
                     std::runtime_error)
            << mode.name << ": " << c.failingStep << ", workers " << workers;
        EXPECT_LE(consumed, c.failingItem)
            << mode.name << ": " << c.failingStep << ", workers " << workers;
      }
    }
  }
}

// A worker short of memory while working or settling leaves its item to the calling thread
// and ends: the run goes on with fewer workers, down to the calling thread alone, every item
// worked and in order. Short of memory is std::bad_alloc or error 7; the calling thread short
// of memory itself ends the run with error 7.
TEST(WorkersTest, RunPipelineGoesOnWithFewerWorkersWhenMemoryIsShort) {
  struct Case {
    const char* name;
    const char* shortStep;  // the step that runs short on a worker thread
    int failures;           // how many times it does
    bool raise;             // error 7 rather than std::bad_alloc
  };
  const Case cases[] = {
      {"one worker short", "work", 1, false},
      {"every worker short, error 7", "work", 1000, true},
      {"every worker short, bad_alloc", "work", 1000, false},
      {"one worker short settling", "settle", 1, false},
      {"every worker short settling", "settle", 1000, true},
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Mode& mode : kModes) {
    for (const Case& c : cases) {
      NumberStream stream(9, 300);
      std::atomic<int> failuresLeft = c.failures;
      std::atomic<int> workedByCaller = 0;
      auto mayRunShort = [&](const char* step) {
        if (std::string(step) != c.shortStep || std::this_thread::get_id() == caller) return;
        if (failuresLeft-- <= 0) return;
        if (c.raise) platform::Raise(platform::ErrorNumber::OutOfMemory, step);
        throw std::bad_alloc();
      };
      std::string consumed;
      mode.run(
          {.slotCount = 9, .workers = 4, .wakeBatch = 2},
          [&](std::size_t slot) { return stream.Read(slot); },
          [&](std::size_t slot) {
            if (std::this_thread::get_id() == caller) ++workedByCaller;
            mayRunShort("work");
            stream.Work(slot);
          },
          [&](std::size_t slot) {
            mayRunShort("settle");
            stream.Settle(slot);
          },
          [&](std::size_t slot) { consumed += stream.Settled(slot); });
      EXPECT_TRUE(consumed == NumberStream::Expected(300)) << mode.name << ": " << c.name;
      // Settling on the calling thread never runs short.
      if (mode.settlesOnWorkers || std::string(c.shortStep) == "work") {
        EXPECT_GE(workedByCaller, 1) << mode.name << ": " << c.name;
      }
    }

    NumberStream stream(9, 300);
    EXPECT_EQ(testsupport::ErrorNumberOf([&] {
                mode.run(
                    {.slotCount = 9, .workers = 4, .wakeBatch = 2},
                    [&](std::size_t slot) { return stream.Read(slot); },
                    [&](std::size_t) {
                      platform::Raise(platform::ErrorNumber::OutOfMemory, "work");
                    },
                    [](std::size_t) {}, [](std::size_t) {});
              }),
              platform::ErrorNumber::OutOfMemory)
        << mode.name << ": no thread has the memory";
  }
}

// Where the workers take the items in order, each item is consumed on the thread that worked
// it, so that what it made is still in that processor's cache, and the calling thread does
// nothing while the workers have memory. A worker short of memory while consuming has begun
// to hand the item on: that ends the run.
TEST(WorkersTest, RunPipelineConsumedByWorkersConsumesWhereItWasWorked) {
  const std::thread::id caller = std::this_thread::get_id();
  NumberStream stream(7, 500);
  std::vector<std::thread::id> workedOn(7);
  std::size_t consumedElsewhere = 0;
  std::size_t consumedByCaller = 0;
  platform::RunPipelineConsumedByWorkers(
      {.slotCount = 7, .workers = 3, .wakeBatch = 2},
      [&](std::size_t slot) { return stream.Read(slot); },
      [&](std::size_t slot) {
        workedOn[slot] = std::this_thread::get_id();
        stream.Work(slot);
      },
      [](std::size_t) {},
      [&](std::size_t slot) {
        if (workedOn[slot] != std::this_thread::get_id()) ++consumedElsewhere;
        if (std::this_thread::get_id() == caller) ++consumedByCaller;
      });
  EXPECT_EQ(consumedElsewhere, 0u);
  EXPECT_EQ(consumedByCaller, 0u);

  // An item given back while the one before it is still being consumed is the calling
  // thread's once that one is done.
  NumberStream slowStream(7, 60);
  std::string consumed;
  std::atomic<bool> gaveBack = false;
  platform::RunPipelineConsumedByWorkers(
      {.slotCount = 7, .workers = 3, .wakeBatch = 2},
      [&](std::size_t slot) { return slowStream.Read(slot); },
      [&](std::size_t slot) {
        if (slowStream.read[slot] == 11 && std::this_thread::get_id() != caller) {
          gaveBack = true;
          throw std::bad_alloc();
        }
        slowStream.Work(slot);
      },
      [&](std::size_t slot) { slowStream.Settle(slot); },
      [&](std::size_t slot) {
        if (slowStream.read[slot] == 10) {
          while (!gaveBack) std::this_thread::yield();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        consumed += slowStream.Settled(slot);
      });
  EXPECT_TRUE(consumed == NumberStream::Expected(60));

  NumberStream shortStream(7, 500);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] {
              platform::RunPipelineConsumedByWorkers(
                  {.slotCount = 7, .workers = 3, .wakeBatch = 2},
                  [&](std::size_t slot) { return shortStream.Read(slot); },
                  [&](std::size_t slot) { shortStream.Work(slot); }, [](std::size_t) {},
                  [&](std::size_t slot) {
                    if (shortStream.read[slot] == 40) {
                      platform::Raise(platform::ErrorNumber::OutOfMemory, "consume");
                    }
                  });
            }),
            platform::ErrorNumber::OutOfMemory);
}

}  // namespace
