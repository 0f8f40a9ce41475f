#include "engine/chunk_pipeline.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/io_buffer.h"

namespace {

// The ring the two threads share. Slot i % size holds the i-th chunk; `filled_` counts the chunks
// filled so far, `drained_` those given back. A side waits only when the ring is full (filling)
// or empty (draining), and then until half of it is ready again, and the other side wakes it only
// then: a wake-up per chunk would cost each chunk a switch of threads.
class TRing {
 public:
  TRing(std::size_t chunk, std::size_t buffers) {
    for (std::size_t i = 0; i < buffers; ++i) buffers_.emplace_back(chunk);
    counts_.resize(buffers);
  }

  std::uint8_t* Buffer(std::uint64_t index) const { return buffers_[index % buffers_.size()].Data(); }
  std::size_t Capacity() const { return buffers_.front().Size(); }

  // Filling side: waits for the slot of chunk `index` to be free; false once the draining side
  // stopped.
  bool AwaitFree(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    if (stopped_ || index - drained_ < buffers_.size()) return !stopped_;
    filler_wakes_at_ = index + 1 - buffers_.size() + Half();
    filler_waits_ = true;
    changed_.wait(lock, [&] { return stopped_ || drained_ >= filler_wakes_at_; });
    filler_waits_ = false;
    return !stopped_;
  }
  // Filling side: the chunk `index` holds `count` bytes; a count of 0 or -1 ends the stream.
  void Filled(std::uint64_t index, std::int64_t count) {
    const std::lock_guard lock(mutex_);
    counts_[index % buffers_.size()] = count;
    filled_ = index + 1;
    if (count <= 0) ended_ = true;
    if (drainer_waits_ && (ended_ || filled_ >= drainer_wakes_at_)) changed_.notify_all();
  }
  // Draining side: waits for the chunk `index`; its count, or 0 once nothing more comes.
  std::int64_t AwaitFilled(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    if (filled_ <= index && !ended_) {
      drainer_wakes_at_ = index + Half();
      drainer_waits_ = true;
      changed_.wait(lock, [&] { return ended_ || filled_ >= drainer_wakes_at_; });
      drainer_waits_ = false;
    }
    return filled_ > index ? counts_[index % buffers_.size()] : 0;
  }
  void Drained(std::uint64_t index) {
    const std::lock_guard lock(mutex_);
    drained_ = index + 1;
    if (filler_waits_ && drained_ >= filler_wakes_at_) changed_.notify_all();
  }
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::vector<TIoBuffer> buffers_;
  std::vector<std::int64_t> counts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0;
  std::uint64_t drained_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
  bool filler_waits_ = false;
  bool drainer_waits_ = false;
  std::uint64_t filler_wakes_at_ = 0;   // the drained count the waiting filler needs
  std::uint64_t drainer_wakes_at_ = 0;  // the filled count the waiting drainer needs

  std::uint64_t Half() const { return (buffers_.size() + 1) / 2; }
};

bool PipeOnOneThread(std::size_t chunk, const TChunkFill& fill, const TChunkDrain& drain) {
  const TIoBuffer buffer(chunk);
  for (;;) {
    const std::int64_t got = fill(buffer.Data(), buffer.Size());
    if (got < 0) return false;
    if (got == 0) return true;
    if (!drain(buffer.Data(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

bool PipeChunks(std::size_t chunk, std::size_t buffers, const TChunkFill& fill, const TChunkDrain& drain) {
  TRing ring(chunk, buffers < 2 ? 2 : buffers);
  std::thread filler;
  try {
    filler = std::thread([&] {
      for (std::uint64_t index = 0;; ++index) {
        if (!ring.AwaitFree(index)) return;
        const std::int64_t got = fill(ring.Buffer(index), ring.Capacity());
        ring.Filled(index, got);
        if (got <= 0) return;
      }
    });
  } catch (const std::system_error&) {
    return PipeOnOneThread(chunk, fill, drain);
  }
  // Ends the filling thread however the draining ends, a throw of `drain` included.
  struct Joiner {
    TRing& ring;
    std::thread& thread;
    ~Joiner() {
      ring.Stop();
      thread.join();
    }
  } joiner{ring, filler};
  for (std::uint64_t index = 0;; ++index) {
    const std::int64_t got = ring.AwaitFilled(index);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!drain(ring.Buffer(index), static_cast<std::size_t>(got))) return false;
    ring.Drained(index);
  }
}
