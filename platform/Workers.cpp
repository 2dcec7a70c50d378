#include "platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace platform {
namespace {

// How many batches each worker may have finished ahead of the consumer.
constexpr std::size_t kBatchesAheadPerWorker = 2;

void ProduceOnThisThread(std::size_t batchCount,
                         const std::function<void(std::size_t, std::string&)>& produce,
                         const std::function<void(std::string_view)>& consume) {
  std::string text;
  for (std::size_t batch = 0; batch < batchCount; ++batch) {
    text.clear();
    produce(batch, text);
    consume(text);
  }
}

// Batches go round a ring of slots: batch b fills slot b % size, which is free again once
// batch b - size has been consumed. Each slot keeps its text's memory for the next batch.
class BatchRing {
 public:
  BatchRing(std::size_t batchCount, std::size_t size,
            const std::function<void(std::size_t, std::string&)>& produce)
      : batchCount_(batchCount), slots_(size), produce_(produce) {}

  // A worker's loop: claims batches in order and produces them until none is left or the
  // work is stopped.
  void Work() noexcept {
    for (;;) {
      std::size_t batch = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || next_ == batchCount_ || SlotFree(next_); });
        if (stopped_ || next_ == batchCount_) return;
        batch = next_++;
      }
      Slot& slot = SlotOf(batch);
      try {
        slot.text.clear();
        produce_(batch, slot.text);
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      {
        std::lock_guard lock(mutex_);
        slot.ready = true;
      }
      changed_.notify_all();
    }
  }

  // The consumer's side: waits for `batch`, which must be the next one in order, and hands
  // its text to `consume`; rethrows a worker's exception instead.
  void Consume(std::size_t batch, const std::function<void(std::string_view)>& consume) {
    Slot& slot = SlotOf(batch);
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return slot.ready || failure_; });
      if (failure_) std::rethrow_exception(failure_);
    }
    consume(slot.text);
    {
      std::lock_guard lock(mutex_);
      slot.ready = false;
      ++consumed_;
    }
    changed_.notify_all();
  }

  // Lets every worker return.
  void Stop() noexcept {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  struct Slot {
    std::string text;
    bool ready = false;
  };

  Slot& SlotOf(std::size_t batch) { return slots_[batch % slots_.size()]; }
  bool SlotFree(std::size_t batch) const { return batch < consumed_ + slots_.size(); }

  void Fail(std::exception_ptr failure) noexcept {
    {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = failure;
      stopped_ = true;
    }
    changed_.notify_all();
  }

  const std::size_t batchCount_;
  std::vector<Slot> slots_;
  const std::function<void(std::size_t, std::string&)>& produce_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;      // the next batch a worker claims
  std::size_t consumed_ = 0;  // batches handed on so far
  bool stopped_ = false;
  std::exception_ptr failure_;
};

// The workers of one ProduceInOrder: stopped and joined however the work ends.
class WorkerThreads {
 public:
  explicit WorkerThreads(BatchRing& ring) : ring_(ring) {}
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  ~WorkerThreads() {
    ring_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }

  // Starts up to `count` workers; answers how many the system gave.
  std::size_t Start(unsigned count) {
    try {
      while (threads_.size() < count) threads_.emplace_back([this] { ring_.Work(); });
    } catch (const std::system_error&) {
      // Fewer threads only means less at once; none at all is handled by the caller.
    }
    return threads_.size();
  }

 private:
  BatchRing& ring_;
  std::vector<std::thread> threads_;
};

}  // namespace

unsigned ProcessorsAvailable() noexcept {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunTogether(std::size_t taskCount, unsigned helpers,
                 const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&]() noexcept {
    for (std::size_t index; (index = next.fetch_add(1)) < taskCount;) {
      try {
        task(index);
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
        next = taskCount;
      }
    }
  };
  {
    std::vector<std::jthread> threads;  // joined as they go out of scope
    try {
      while (threads.size() < helpers && threads.size() + 1 < taskCount) threads.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads only means less at once: this one works through what is left.
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

void ProduceInOrder(std::size_t batchCount, unsigned workers,
                    const std::function<void(std::size_t, std::string&)>& produce,
                    const std::function<void(std::string_view)>& consume) {
  if (workers > 0 && batchCount > 1) {
    BatchRing ring(batchCount, kBatchesAheadPerWorker * workers, produce);
    WorkerThreads threads(ring);
    if (threads.Start(workers) > 0) {
      for (std::size_t batch = 0; batch < batchCount; ++batch) ring.Consume(batch, consume);
      return;
    }
  }
  ProduceOnThisThread(batchCount, produce, consume);
}

}  // namespace platform
