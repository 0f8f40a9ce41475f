// Two threads over one stream of chunks: a second thread fills page-aligned buffers in order
// while the calling thread drains the ones already filled, in the same order.
//
// A large file is read into user memory and written back out; each copy runs at about the speed
// of the kernel's own in-kernel copy, so with the two overlapping a transforming copy keeps pace
// with one that never leaves the kernel. `fill` receives a buffer of `chunk` bytes and returns
// how many it filled (0: the end, -1: an error); `drain` receives each filled buffer and its
// count and returns false to stop. Filling stops at the first end, error or stop, and every
// buffer filled before an end is drained. Returns false on an error of `fill` or a stop by
// `drain`. Should a second thread not start, both run one after the other on the calling
// thread. Whatever `drain` throws leaves PipeChunks after the filling thread has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

using TChunkFill = std::function<std::int64_t(std::uint8_t* buffer, std::size_t capacity)>;
using TChunkDrain = std::function<bool(std::uint8_t* buffer, std::size_t count)>;

bool PipeChunks(std::size_t chunk, std::size_t buffers, const TChunkFill& fill, const TChunkDrain& drain);
