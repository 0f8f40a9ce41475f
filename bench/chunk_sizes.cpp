// Which chunk size and buffer placement read, XOR and write a large file fastest on this machine.
//
// Usage: chunk_sizes FILE OUTPUT [ROUNDS]
// For each chunk size (64 KiB to 4 MiB) and each placement (page-aligned, and 16 bytes past a
// page boundary, where malloc puts a large block) it copies FILE to OUTPUT through one buffer,
// XORing every byte, and prints the median time of ROUNDS runs (default 5) and its ratio to the
// page-aligned 1 MiB run measured in the same rounds. The runs of all sizes are interleaved round
// by round, so a slow drift of the machine hits every size alike. A regular OUTPUT is removed
// after each run; OUTPUT /dev/null leaves the disk out and shows the copies alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace {

struct Variant {
  std::size_t chunk;
  std::size_t offset;  // bytes past a page boundary
  std::vector<double> seconds;
};

double CopyOnce(const char* from, const char* to, std::uint8_t* buffer, std::size_t chunk) {
  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) {
    std::perror("open");
    std::exit(1);
  }
  const std::uint64_t key = 0x0123456789ABCDEFull;
  for (;;) {
    const ssize_t got = ::read(in, buffer, chunk);
    if (got < 0) {
      std::perror("read");
      std::exit(1);
    }
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    for (std::size_t i = 0; i + 8 <= count; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, buffer + i, 8);
      word ^= key;
      std::memcpy(buffer + i, &word, 8);
    }
    for (std::size_t done = 0; done < count;) {
      const ssize_t put = ::write(out, buffer + done, count - done);
      if (put <= 0) {
        std::perror("write");
        std::exit(1);
      }
      done += static_cast<std::size_t>(put);
    }
  }
  ::close(in);
  ::close(out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct stat st {};
  if (::lstat(to, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(to);  // never a device such as /dev/null
  return seconds;
}

std::string ProcessorName() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE OUTPUT [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::vector<Variant> variants;
  for (std::size_t chunk = std::size_t{64} << 10; chunk <= (std::size_t{4} << 20); chunk *= 2) {
    variants.push_back({chunk, 0, {}});
    variants.push_back({chunk, 16, {}});
  }
  constexpr std::size_t kPage = 4096;
  auto* memory = static_cast<std::uint8_t*>(::operator new((std::size_t{4} << 20) + kPage, std::align_val_t{kPage}));
  CopyOnce(argv[1], argv[2], memory, std::size_t{1} << 20);  // warm the page cache
  for (int round = 0; round < rounds; ++round) {
    for (Variant& variant : variants) {
      variant.seconds.push_back(CopyOnce(argv[1], argv[2], memory + variant.offset, variant.chunk));
    }
  }
  double reference = 0;
  for (const Variant& variant : variants) {
    if (variant.chunk == (std::size_t{1} << 20) && variant.offset == 0) reference = Median(variant.seconds);
  }
  std::printf("processor: %s\n", ProcessorName().c_str());
  std::printf("%10s %8s %12s %8s\n", "chunk", "offset", "median", "ratio");
  for (const Variant& variant : variants) {
    const double median = Median(variant.seconds);
    std::printf("%7zu KiB %8zu %9.1f ms %8.2f\n", variant.chunk >> 10, variant.offset, median * 1000,
                median / reference);
  }
  ::operator delete(memory, std::align_val_t{kPage});
  return 0;
}
