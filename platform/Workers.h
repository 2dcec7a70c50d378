// Work spread over the processors the program may run on, for a stream whose items are read
// one after another, processed each on its own, and handed on in order: the windows of a
// scene, read, highlighted and turned into page text, then written.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// How many processors this process may run on: its affinity where the system tells it,
// else the machine's count; at least 1.
unsigned ProcessorsAvailable() noexcept;

// How a pipeline runs: its slots, its workers and how often the reader is woken.
struct PipelineSettings {
  // Items in memory at once, at least 1: being read, worked, or waiting to be consumed. One
  // slot runs everything on the calling thread.
  std::size_t slotCount = 1;
  // Threads that work items, beside the reader's; none works everything on the calling thread.
  unsigned workers = 0;
  // Slots the consumer frees before it wakes a waiting reader: each wake costs it a system
  // call. The reader is woken anyway whenever the consumer is about to wait.
  std::size_t wakeBatch = 1;

  // False when everything runs on the calling thread.
  bool UsesThreads() const noexcept { return workers > 0 && slotCount > 1; }
};

// Runs a stream of items through three steps, each item held in one of `settings.slotCount`
// slots that are reused. `read(slot)` fills a slot with the next item, one item after another
// on a thread of its own, and answers false when none is left; `work(slot)` processes a read
// item on any of `settings.workers` threads; `consume(slot)` takes the worked items on the
// calling thread, in the order they were read. A slot is read into again only once it was
// consumed, so at most `slotCount` items are in memory at once. With no workers or one slot (or
// no thread to be had) each item goes through the three steps on the calling thread, with
// slot 0. A worker short of memory (std::bad_alloc or error 7) leaves its item to the calling
// thread and ends; the calling thread works that item, and every item once no worker is
// left. Any other exception from any step, or one from the calling thread's own work, ends
// the work; every thread is joined before it is passed on.
void RunPipeline(const PipelineSettings& settings, const std::function<bool(std::size_t)>& read,
                 const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& consume);

// The same stream, with the steps taken in read order done by the worker that worked the item,
// so that what it made is used where it is still in the processor's cache and no one thread
// does them all: once the item before is settled, `settle(slot)` finishes the item knowing
// everything before it; once the item before is consumed, `consume(slot)` takes it. An item
// is settled while the one before it is still being consumed. The calling thread takes an item
// through all four steps only where no worker does: a worker short of memory while working or
// settling leaves its item to the calling thread and ends, and once no worker is left the
// calling thread does every item. A shortage of memory while consuming ends the work as any
// other exception does.
void RunPipelineConsumedByWorkers(const PipelineSettings& settings,
                                  const std::function<bool(std::size_t)>& read,
                                  const std::function<void(std::size_t)>& work,
                                  const std::function<void(std::size_t)>& settle,
                                  const std::function<void(std::size_t)>& consume);

}  // namespace platform
