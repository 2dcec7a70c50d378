#include "platform/Workers.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/Mutex.h"

namespace platform {
namespace {

constexpr std::size_t kNotKnown = std::numeric_limits<std::size_t>::max();

// The shared state of one pipeline: item i lives in slot i % slots from its read until it is
// consumed; the reader waits for its slot to be free, workers for a read item, the consumer
// for the next item in order to be worked. A worker that runs short of memory gives its item
// back and ends, and the consumer works that item itself, and every item once no worker is
// left: a run goes on with fewer threads, down to the calling thread alone.
class Pipeline {
 public:
  Pipeline(const PipelineSettings& settings, const std::function<bool(std::size_t)>& read,
           const std::function<void(std::size_t)>& work)
      : read_(read),
        work_(work),
        wakeBatch_(std::max<std::size_t>(1, settings.wakeBatch)),
        slots_(settings.slotCount),
        worked_(settings.slotCount, false),
        givenBack_(settings.slotCount, false) {}

  void ReadLoop() noexcept {
    for (std::size_t item = 0;; ++item) {
      {
        MutexLock lock(mutex_);
        while (!stopped_ && item >= consumed_ + worked_.size()) slotFreed_.Wait();
        if (stopped_) return;
      }
      bool more = false;
      try {
        more = read_(SlotOf(item));
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      bool noWorkerLeft = false;  // the consumer works the item itself
      {
        MutexLock lock(mutex_);
        if (more) {
          readCount_ = item + 1;
        } else {
          end_ = item;
        }
        noWorkerLeft = workers_ == 0;
      }
      if (more) {
        itemRead_.NotifyOne();
        if (noWorkerLeft) itemWorked_.NotifyOne();
      } else {
        itemRead_.NotifyAll();  // every worker may return now
        itemWorked_.NotifyOne();
        return;
      }
    }
  }

  void WorkLoop() noexcept {
    for (;;) {
      std::size_t item = 0;
      {
        MutexLock lock(mutex_);
        while (!stopped_ && nextToWork_ >= readCount_ && nextToWork_ != end_) itemRead_.Wait();
        if (stopped_ || nextToWork_ == end_) {
          --workers_;
          return;
        }
        item = nextToWork_++;
      }
      try {
        work_(SlotOf(item));
      } catch (const std::bad_alloc&) {
        GiveBack(item);
        return;
      } catch (const Error& error) {
        if (error.Number() != ErrorNumber::OutOfMemory) {
          Fail(std::current_exception());
          return;
        }
        GiveBack(item);
        return;
      } catch (...) {
        Fail(std::current_exception());
        return;
      }
      {
        MutexLock lock(mutex_);
        worked_[SlotOf(item)] = true;
      }
      itemWorked_.NotifyOne();
    }
  }

  // The calling thread's part: every item in order, until the reader found no more; an item
  // that no worker works, it works itself.
  void ConsumeAll(const std::function<void(std::size_t)>& consume) {
    std::size_t freedUntold = 0;  // slots freed since the reader was last woken
    for (std::size_t item = 0;; ++item) {
      const std::size_t slot = SlotOf(item);
      bool workHere = false;
      {
        MutexLock lock(mutex_);
        if (freedUntold >= wakeBatch_ || (freedUntold > 0 && !Ready(item))) {
          slotFreed_.NotifyOne();
          freedUntold = 0;
        }
        while (!Ready(item)) itemWorked_.Wait();
        if (failure_) std::rethrow_exception(failure_);
        if (item == end_) return;
        workHere = TakeUnworked(item);
      }
      if (workHere) work_(slot);
      consume(slot);
      MutexLock lock(mutex_);
      worked_[slot] = false;
      ++consumed_;
      ++freedUntold;
    }
  }

  // Counts a worker about to start, so that it is counted before it can end.
  void WorkerStarts() noexcept {
    MutexLock lock(mutex_);
    ++workers_;
  }
  // The worker counted by WorkerStarts could not be had.
  void WorkerNotStarted() noexcept {
    {
      MutexLock lock(mutex_);
      --workers_;
    }
    itemWorked_.NotifyOne();
  }

  // Lets every thread return.
  void Stop() noexcept {
    {
      MutexLock lock(mutex_);
      stopped_ = true;
    }
    NotifyEveryone();
  }

 private:
  void NotifyEveryone() noexcept {
    slotFreed_.NotifyAll();
    itemRead_.NotifyAll();
    itemWorked_.NotifyAll();
  }

  // Whether the consumer may go on to `item`: it is worked, or left to the consumer to work,
  // or there is no such item, or the work failed.
  bool Ready(std::size_t item) const REQUIRES(mutex_) {
    return failure_ || worked_[SlotOf(item)] || givenBack_[SlotOf(item)] || end_ == item ||
           (workers_ == 0 && item < readCount_);
  }

  // True when the ready `item` is the consumer's to work: given back, or read with no worker
  // left to take it.
  bool TakeUnworked(std::size_t item) REQUIRES(mutex_) {
    const std::size_t slot = SlotOf(item);
    if (worked_[slot]) return false;
    givenBack_[slot] = false;
    nextToWork_ = std::max(nextToWork_, item + 1);
    return true;
  }

  // A worker short of memory leaves `item` to the consumer and ends.
  void GiveBack(std::size_t item) noexcept {
    {
      MutexLock lock(mutex_);
      givenBack_[SlotOf(item)] = true;
      --workers_;
    }
    itemWorked_.NotifyOne();
  }

  std::size_t SlotOf(std::size_t item) const { return item % slots_; }

  void Fail(std::exception_ptr failure) noexcept {
    {
      MutexLock lock(mutex_);
      if (!failure_) failure_ = failure;
      stopped_ = true;
    }
    NotifyEveryone();
  }

  const std::function<bool(std::size_t)>& read_;
  const std::function<void(std::size_t)>& work_;
  Mutex mutex_;
  // Each wakes only the threads that wait for it: the reader, the workers, the consumer.
  CondVar slotFreed_{mutex_};
  CondVar itemRead_{mutex_};
  CondVar itemWorked_{mutex_};
  const std::size_t wakeBatch_;
  const std::size_t slots_;
  // The state below is shared by the threads, and guarded by mutex_.
  std::vector<bool> worked_ GUARDED_BY(mutex_);     // per slot: its item is worked, to be consumed
  std::vector<bool> givenBack_ GUARDED_BY(mutex_);  // per slot: its item is the consumer's to work
  unsigned workers_ GUARDED_BY(mutex_) = 0;         // workers started and not yet ended
  std::size_t readCount_ GUARDED_BY(mutex_) = 0;    // items read so far
  std::size_t end_ GUARDED_BY(mutex_) = kNotKnown;  // the number of items, once all are read
  std::size_t nextToWork_ GUARDED_BY(mutex_) = 0;
  std::size_t consumed_ GUARDED_BY(mutex_) = 0;
  bool stopped_ GUARDED_BY(mutex_) = false;
  std::exception_ptr failure_ GUARDED_BY(mutex_);
};

// The threads of one pipeline: stopped and joined however the work ends.
class PipelineThreads {
 public:
  explicit PipelineThreads(Pipeline& pipeline) : pipeline_(pipeline) {}
  PipelineThreads(const PipelineThreads&) = delete;
  PipelineThreads& operator=(const PipelineThreads&) = delete;
  ~PipelineThreads() {
    pipeline_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }

  // Starts one worker, the reader and then up to `workers` - 1 more workers, so that the first
  // item is read while the others start; false when not even one worker and the reader could
  // be had, and nothing was read.
  bool Start(unsigned workers) {
    if (!StartWorker()) return false;
    try {
      threads_.emplace_back([this] { pipeline_.ReadLoop(); });
    } catch (const std::system_error&) {
      return false;
    }
    // Fewer workers only means less at once.
    while (threads_.size() <= workers && StartWorker()) {
    }
    return true;
  }

 private:
  bool StartWorker() {
    pipeline_.WorkerStarts();
    try {
      threads_.emplace_back([this] { pipeline_.WorkLoop(); });
      return true;
    } catch (const std::system_error&) {
      pipeline_.WorkerNotStarted();
      return false;
    }
  }

  Pipeline& pipeline_;
  std::vector<std::thread> threads_;
};

void RunOnThisThread(const std::function<bool(std::size_t)>& read,
                     const std::function<void(std::size_t)>& work,
                     const std::function<void(std::size_t)>& consume) {
  while (read(0)) {
    work(0);
    consume(0);
  }
}

}  // namespace

void RunPipeline(const PipelineSettings& settings, const std::function<bool(std::size_t)>& read,
                 const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& consume) {
  if (settings.UsesThreads()) {
    Pipeline pipeline(settings, read, work);
    PipelineThreads threads(pipeline);
    if (threads.Start(settings.workers)) {
      pipeline.ConsumeAll(consume);
      return;
    }
  }
  RunOnThisThread(read, work, consume);
}

}  // namespace platform
