// Work spread over the processors the program may run on, for the stage of a conversion
// whose parts are independent: the page text of one batch of lines needs no other batch.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// How many processors this process may run on: its affinity where the system tells it,
// else the machine's count; at least 1.
unsigned ProcessorsAvailable() noexcept;

// Calls `task(index)` for every index from 0 to `taskCount` - 1, on the calling thread and up
// to `helpers` threads of its own at once, and returns when all are done. The first exception
// from a task ends the work (tasks not yet begun are left out) and is passed on.
void RunTogether(std::size_t taskCount, unsigned helpers,
                 const std::function<void(std::size_t)>& task);

// Calls `produce(batch, text)` for every batch from 0 to `batchCount` - 1, with `text` empty,
// on up to `workers` threads of its own, and hands each batch's text to `consume` in batch
// order on the calling thread. A few batches are produced ahead at most, so memory stays
// bounded. With no workers (or no thread to be had) it all runs on the calling thread.
// The first exception from either callback ends the work and is passed on.
void ProduceInOrder(std::size_t batchCount, unsigned workers,
                    const std::function<void(std::size_t, std::string&)>& produce,
                    const std::function<void(std::string_view)>& consume);

}  // namespace platform
