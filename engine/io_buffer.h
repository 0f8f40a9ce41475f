// A stream buffer that starts on a page boundary.
//
// The kernel's copy between the page cache and user memory runs several times slower on some
// processors when the user buffer starts a few bytes past a page boundary, which is where
// malloc puts a large block (behind its 16-byte header). This buffer is always page-aligned,
// whatever its size, and its size is a multiple of 8 so that chunks keep key boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// Bytes per read and write for files of this size or larger; measured on the machine where the
// benchmarks of bench/ ran (see bench/README.md): cache-sized chunks beat larger ones there.
inline constexpr std::size_t kIoChunk = std::size_t{512} << 10;
inline constexpr std::size_t kPageAlignment = 4096;
// Files of this size or larger are read ahead on a second thread (engine/chunk_pipeline.h), through
// this many chunk buffers; below it a thread costs more than the overlap gains.
inline constexpr std::uint64_t kPipelinedSize = std::uint64_t{4} << 20;
inline constexpr std::size_t kPipelineBuffers = 8;

class TIoBuffer {
 public:
  // A buffer for a file of `file_size` bytes: the whole file when it is smaller than a chunk
  // (rounded up to a multiple of 8, at least 8), else one chunk.
  explicit TIoBuffer(std::uint64_t file_size)
      : size_(file_size >= kIoChunk ? kIoChunk : (static_cast<std::size_t>(file_size) + 7) / 8 * 8),
        data_(static_cast<std::uint8_t*>(::operator new(size_ == 0 ? 8 : size_, std::align_val_t{kPageAlignment}))) {
    if (size_ == 0) size_ = 8;
  }

  std::uint8_t* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }

 private:
  struct Release {
    void operator()(std::uint8_t* data) const { ::operator delete(data, std::align_val_t{kPageAlignment}); }
  };
  std::size_t size_;
  std::unique_ptr<std::uint8_t, Release> data_;
};
