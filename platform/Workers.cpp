#include "platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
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

using Step = std::function<void(std::size_t)>;

// How long a worker waits awake for the item before its own to be consumed, at most, and how
// often it looks at the clock meanwhile.
constexpr std::chrono::microseconds kLongestSpin{2000};
constexpr unsigned kSpinsPerClockRead = 64;

// Tells the processor that this thread only waits for another, so that it spends less on it.
void PauseProcessor() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

// Who takes the items in read order: the calling thread, or each item's worker.
enum class InOrderBy { CallingThread, Workers };

// The two steps a worker takes its item through in read order.
enum class Turn { Settle, Consume };

// The shared state of one pipeline: item i lives in slot i % slots from its read until it is
// consumed; the reader waits for its slot to be free, workers for a read item, the consumer
// for the next item in order to be worked. A worker that runs short of memory gives its item
// back and ends, and the calling thread works that item itself, and every item once no worker
// is left: a run goes on with fewer threads, down to the calling thread alone. Where the
// workers take the items in order, each waits for its item's turn to settle and then to be
// consumed, each slot with a turn of its own to wait for.
class Pipeline {
 public:
  Pipeline(const PipelineSettings& settings, InOrderBy inOrderBy,
           const std::function<bool(std::size_t)>& read, const Step& work, const Step& settle,
           const Step& consume)
      : read_(read),
        work_(work),
        settle_(settle),
        consume_(consume),
        inOrderBy_(inOrderBy),
        wakeBatch_(std::max<std::size_t>(1, settings.wakeBatch)),
        slots_(settings.slotCount),
        worked_(settings.slotCount, false),
        givenBack_(settings.slotCount, false) {
    for (std::size_t slot = 0; slot < slots_; ++slot) turns_.emplace_back(mutex_);
  }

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
      bool noWorkerLeft = false;  // the calling thread works the item itself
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
          WorkerEnds();
          return;
        }
        item = nextToWork_++;
      }
      if (!WorkerRuns(work_, item, true)) return;
      if (inOrderBy_ == InOrderBy::Workers) {
        if (!WorkerTakesInOrder(item)) return;
        continue;
      }
      {
        MutexLock lock(mutex_);
        worked_[SlotOf(item)] = true;
      }
      itemWorked_.NotifyOne();
    }
  }

  // The calling thread's part where it consumes: every item in order, until the reader found
  // no more; an item that no worker works, it works itself.
  void ConsumeAll() {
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
      consume_(slot);
      MutexLock lock(mutex_);
      worked_[slot] = false;
      ++consumed_;
      ++freedUntold;
    }
  }

  // The calling thread's part where the workers consume: the items no worker takes through
  // the steps, each in its turn, until every item is consumed.
  void StandBy() {
    for (;;) {
      std::size_t item = 0;
      {
        MutexLock lock(mutex_);
        while (!LeftToCaller()) itemWorked_.Wait();
        if (failure_) std::rethrow_exception(failure_);
        item = consumed_;
        if (item == end_) return;
        TakeUnworked(item);
      }
      // Every item before this one is consumed: its turns have come.
      work_(SlotOf(item));
      settle_(SlotOf(item));
      Settled(item);
      consume_(SlotOf(item));
      Consumed(item);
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
    for (CondVar& turn : turns_) turn.NotifyAll();
  }

  // Runs `step` for `item` on a worker: false when the worker ends, having left the item to
  // the calling thread for want of memory (where `mayGiveBack`) or ended the work.
  bool WorkerRuns(const Step& step, std::size_t item, bool mayGiveBack) noexcept {
    try {
      step(SlotOf(item));
      return true;
    } catch (...) {
      if (mayGiveBack && HandlingShortOfMemory()) {
        GiveBack(item);
      } else {
        Fail(std::current_exception());
      }
      return false;
    }
  }

  // The worked `item` settled and consumed by its worker, each in its turn: false when the
  // worker ends.
  bool WorkerTakesInOrder(std::size_t item) noexcept {
    if (!AwaitTurn(item, Turn::Settle)) return false;
    if (!WorkerRuns(settle_, item, true)) return false;
    Settled(item);
    if (!AwaitConsumeTurn(item)) return false;
    if (!WorkerRuns(consume_, item, false)) return false;
    Consumed(item);
    return true;
  }

  // Waits until every item before `item` is settled, or consumed: false when the work was
  // stopped meanwhile, and the worker ends.
  bool AwaitTurn(std::size_t item, Turn turn) noexcept {
    MutexLock lock(mutex_);
    while (!stopped_ && (turn == Turn::Settle ? settled_ : consumed_) != item) {
      turns_[SlotOf(item)].Wait();
    }
    if (!stopped_) return true;
    WorkerEnds();
    return false;
  }

  // Waits asleep until the item before `item` is being consumed, and then awake for its end:
  // a worker woken only then would hold up every item by the time it takes to wake. False
  // when the work was stopped meanwhile, and the worker ends.
  bool AwaitConsumeTurn(std::size_t item) noexcept {
    {
      MutexLock lock(mutex_);
      while (!stopped_ && consumed_ + 1 < item) turns_[SlotOf(item)].Wait();
      if (stopped_) {
        WorkerEnds();
        return false;
      }
      if (consumed_ == item) return true;
    }
    return SpinUntilConsumed(item) || AwaitTurn(item, Turn::Consume);
  }

  // True once every item before `item` is consumed; false when that takes longer than a
  // consume step is ever expected to.
  bool SpinUntilConsumed(std::size_t item) const noexcept {
    const auto giveUp = std::chrono::steady_clock::now() + kLongestSpin;
    for (unsigned round = 1;; ++round) {
      if (consumedSoFar_.load(std::memory_order_acquire) == item) return true;
      if (round % kSpinsPerClockRead == 0 && std::chrono::steady_clock::now() > giveUp) {
        return false;
      }
      PauseProcessor();
    }
  }

  void Settled(std::size_t item) noexcept {
    {
      MutexLock lock(mutex_);
      settled_ = item + 1;
    }
    turns_[SlotOf(item + 1)].NotifyOne();
  }

  // Frees `item`'s slot, wakes the next item's worker for its turn, and the reader once
  // enough slots are free or no read item is left to work; the calling thread once the next
  // item is its own, or none is left.
  void Consumed(std::size_t item) noexcept {
    bool wakeReader = false;
    bool wakeCaller = false;
    {
      MutexLock lock(mutex_);
      consumed_ = item + 1;
      consumedSoFar_.store(consumed_, std::memory_order_release);
      ++freedUntold_;
      wakeReader = freedUntold_ >= wakeBatch_ || nextToWork_ >= readCount_;
      if (wakeReader) freedUntold_ = 0;
      wakeCaller = LeftToCaller();
    }
    turns_[SlotOf(item + 1)].NotifyOne();  // where it gave up waiting awake
    turns_[SlotOf(item + 2)].NotifyOne();  // to wait awake from now on
    if (wakeReader) slotFreed_.NotifyOne();
    if (wakeCaller) itemWorked_.NotifyOne();
  }

  // Whether the consumer may go on to `item`: it is worked, or left to the consumer to work,
  // or there is no such item, or the work failed.
  bool Ready(std::size_t item) const REQUIRES(mutex_) {
    return failure_ || worked_[SlotOf(item)] || givenBack_[SlotOf(item)] || end_ == item ||
           (workers_ == 0 && item < readCount_);
  }

  // Whether the first item not yet consumed is the calling thread's to take through the
  // steps, or there is none left, or the work failed.
  bool LeftToCaller() const REQUIRES(mutex_) {
    return failure_ || consumed_ == end_ || givenBack_[SlotOf(consumed_)] ||
           (workers_ == 0 && consumed_ < readCount_);
  }

  // True when the ready `item` is the calling thread's to work: given back, or read with no
  // worker left to take it.
  bool TakeUnworked(std::size_t item) REQUIRES(mutex_) {
    const std::size_t slot = SlotOf(item);
    if (worked_[slot]) return false;
    givenBack_[slot] = false;
    nextToWork_ = std::max(nextToWork_, item + 1);
    return true;
  }

  // A worker short of memory leaves `item` to the calling thread and ends.
  void GiveBack(std::size_t item) noexcept {
    {
      MutexLock lock(mutex_);
      givenBack_[SlotOf(item)] = true;
      --workers_;
    }
    itemWorked_.NotifyOne();
  }

  // A worker ends with nothing left to it; the last one to end may leave items to the
  // calling thread.
  void WorkerEnds() REQUIRES(mutex_) {
    if (--workers_ == 0) itemWorked_.NotifyOne();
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
  const Step& work_;
  const Step& settle_;
  const Step& consume_;
  const InOrderBy inOrderBy_;
  Mutex mutex_;
  // Each wakes only the threads that wait for it: the reader, the workers, the calling thread,
  // and per slot the worker whose item's turn comes.
  CondVar slotFreed_{mutex_};
  CondVar itemRead_{mutex_};
  CondVar itemWorked_{mutex_};
  std::deque<CondVar> turns_;
  const std::size_t wakeBatch_;
  const std::size_t slots_;
  // The state below is shared by the threads, and guarded by mutex_.
  std::vector<bool> worked_ GUARDED_BY(mutex_);     // per slot: its item is worked, to be consumed
  std::vector<bool> givenBack_ GUARDED_BY(mutex_);  // per slot: its item is the consumer's to work
  unsigned workers_ GUARDED_BY(mutex_) = 0;         // workers started and not yet ended
  std::size_t readCount_ GUARDED_BY(mutex_) = 0;    // items read so far
  std::size_t end_ GUARDED_BY(mutex_) = kNotKnown;  // the number of items, once all are read
  std::size_t nextToWork_ GUARDED_BY(mutex_) = 0;
  std::size_t settled_ GUARDED_BY(mutex_) = 0;  // where the workers take items in order
  std::size_t consumed_ GUARDED_BY(mutex_) = 0;
  std::atomic<std::size_t> consumedSoFar_ = 0;      // consumed_, for a worker waiting awake
  std::size_t freedUntold_ GUARDED_BY(mutex_) = 0;  // slots the workers freed, reader not woken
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

void RunOnThisThread(const std::function<bool(std::size_t)>& read, const Step& work,
                     const Step& settle, const Step& consume) {
  while (read(0)) {
    work(0);
    settle(0);
    consume(0);
  }
}

void Run(const PipelineSettings& settings, InOrderBy inOrderBy,
         const std::function<bool(std::size_t)>& read, const Step& work, const Step& settle,
         const Step& consume) {
  if (settings.UsesThreads()) {
    Pipeline pipeline(settings, inOrderBy, read, work, settle, consume);
    PipelineThreads threads(pipeline);
    if (threads.Start(settings.workers)) {
      if (inOrderBy == InOrderBy::Workers) {
        pipeline.StandBy();
      } else {
        pipeline.ConsumeAll();
      }
      return;
    }
  }
  RunOnThisThread(read, work, settle, consume);
}

}  // namespace

void RunPipeline(const PipelineSettings& settings, const std::function<bool(std::size_t)>& read,
                 const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& consume) {
  const Step nothingToSettle = [](std::size_t) {};
  Run(settings, InOrderBy::CallingThread, read, work, nothingToSettle, consume);
}

void RunPipelineConsumedByWorkers(const PipelineSettings& settings,
                                  const std::function<bool(std::size_t)>& read,
                                  const std::function<void(std::size_t)>& work,
                                  const std::function<void(std::size_t)>& settle,
                                  const std::function<void(std::size_t)>& consume) {
  Run(settings, InOrderBy::Workers, read, work, settle, consume);
}

}  // namespace platform
