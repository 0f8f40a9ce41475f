// What the check of restored files costs on real files: every file of the tests' corpus (the
// fixed list of Debian packages in tests/real_files.cpp), its ends kept as a decryption keeps them
// (engine/restored_check.h), CheckRestored timed on this thread's processor clock (several
// rounds, the fastest kept per file). Prints the check's CPU time per file and per MiB of files,
// by verdict and for the types that cost most.
// Build: cmake --build BUILD --target qd_check_cost_bench; run: qd_check_cost_bench [ROUNDS]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/restored_check.h"
#include "tests/real_files.h"

namespace {

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Cost {
  std::size_t files = 0;
  double bytes = 0;
  double seconds = 0;
};

void Print(const char* label, const Cost& cost) {
  std::printf("%-28s %6zu files %9.1f MiB %9.3f ms  %7.2f us/file %8.3f ms/MiB\n", label, cost.files,
              cost.bytes / (1 << 20), cost.seconds * 1e3, cost.files ? cost.seconds * 1e6 / static_cast<double>(cost.files) : 0.0,
              cost.bytes > 0 ? cost.seconds * 1e3 / (cost.bytes / (1 << 20)) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  Cost all;
  std::map<std::string, Cost> by_verdict, by_type;
  for (const std::filesystem::path& path : testing_support::RealCorpusFiles()) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t head = std::min(data.size(), kCheckHeadLength);
    const std::size_t tail = std::min(data.size(), kCheckTailLength);
    const TRestoredEnds ends{{data.data(), head}, {data.data() + data.size() - tail, tail}, data.size()};
    const std::string name = path.filename().string();
    double best = 1e9;
    TRestoredCheck check;
    for (int round = 0; round < rounds; ++round) {
      const double start = ThreadSeconds();
      check = CheckRestored(name, ends);
      best = std::min(best, ThreadSeconds() - start);
    }
    for (Cost* cost : {&all, &by_verdict[std::string(RestoredVerdictText(check.verdict))],
                       &by_type[check.type.empty() ? std::string("(no check)") : check.type]}) {
      ++cost->files;
      cost->bytes += static_cast<double>(data.size());
      cost->seconds += best;
    }
  }
  Print("all files", all);
  for (const auto& [verdict, cost] : by_verdict) Print(verdict.c_str(), cost);
  std::vector<std::pair<std::string, Cost>> types(by_type.begin(), by_type.end());
  std::sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
  std::printf("costliest types:\n");
  for (std::size_t i = 0; i < std::min<std::size_t>(8, types.size()); ++i) Print(types[i].first.c_str(), types[i].second);
  return 0;
}
