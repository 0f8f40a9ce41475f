// The read-ahead thread of large files: every chunk drained once, in order, whatever ends it.
#include "engine/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// A source of `chunks` chunks whose bytes all carry their chunk's number; -1 as the count of
// chunk `fail_at`. The drain records the number of each chunk it gets and stops (or throws) at
// chunk `stop_at`.
struct Case {
  const char* what;
  std::size_t chunks;
  std::size_t buffers;
  std::int64_t fail_at = -1;
  std::int64_t stop_at = -1;
  bool throw_at_stop = false;
  std::size_t last_count = 0;  // bytes of the last chunk; 0: a whole chunk
};

constexpr std::size_t kChunk = 4096;

TEST(ChunkPipeline, DrainsEveryChunkInOrderAndEndsAsTheSidesSay) {
  const Case cases[] = {
      {"empty stream", 0, 8},
      {"one short chunk", 1, 8, -1, -1, false, 5},
      {"fewer chunks than buffers", 3, 8},
      {"the ring wraps many times", 100, 8},
      {"two buffers, the least", 37, 2},
      {"one buffer asked: two used", 9, 1},
      {"an odd ring and a short last chunk", 23, 5, -1, -1, false, 1},
      {"a read error in the middle", 50, 4, 17},
      {"a read error at the first chunk", 50, 4, 0},
      {"the drain stops early", 60, 8, -1, 3},
      {"the drain stops at the last chunk", 20, 4, -1, 19},
      {"the drain throws", 40, 4, -1, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t next = 0;
    const TChunkFill fill = [&](std::uint8_t* buffer, std::size_t capacity) -> std::int64_t {
      EXPECT_EQ(capacity, kChunk);
      if (static_cast<std::int64_t>(next) == c.fail_at) return -1;
      if (next == c.chunks) return 0;
      const std::size_t count = next + 1 == c.chunks && c.last_count != 0 ? c.last_count : capacity;
      for (std::size_t i = 0; i < count; ++i) buffer[i] = static_cast<std::uint8_t>(next);
      ++next;
      return static_cast<std::int64_t>(count);
    };
    std::vector<std::size_t> drained;
    bool intact = true;
    const TChunkDrain drain = [&](std::uint8_t* buffer, std::size_t count) {
      const std::size_t number = drained.size();
      for (std::size_t i = 0; i < count; ++i) intact = intact && buffer[i] == static_cast<std::uint8_t>(number);
      const bool last = number + 1 == c.chunks;
      intact = intact && count == (last && c.last_count != 0 ? c.last_count : kChunk);
      drained.push_back(number);
      if (static_cast<std::int64_t>(number) == c.stop_at) {
        if (c.throw_at_stop) throw std::runtime_error("drain failed");
        return false;
      }
      return true;
    };
    bool threw = false;
    bool done = false;
    try {
      done = PipeChunks(kChunk, c.buffers, fill, drain);
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throw_at_stop);
    EXPECT_EQ(done, c.fail_at < 0 && c.stop_at < 0);
    EXPECT_TRUE(intact);
    std::size_t expected = c.chunks;
    if (c.fail_at >= 0) expected = static_cast<std::size_t>(c.fail_at);
    if (c.stop_at >= 0) expected = static_cast<std::size_t>(c.stop_at) + 1;
    ASSERT_EQ(drained.size(), expected);
    for (std::size_t i = 0; i < drained.size(); ++i) EXPECT_EQ(drained[i], i);
    // The filling side never ran more than the ring ahead of a drain that stopped.
    if (c.stop_at >= 0) {
      EXPECT_LE(next, expected + std::max<std::size_t>(c.buffers, 2));
    }
  }
}

}  // namespace
