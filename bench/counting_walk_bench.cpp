// What the counting walk beside a run costs: the run's walk alone (a dry run over TREE, which
// takes the same files without opening them) against the same walk with the counting walk
// running beside it, until both have ended, and the counting walk alone. Rounds alternate the
// first two; prints the median wall time and process CPU time of each and the ratios of the
// first two.
// Build: cmake --build build-bench --target qd_counting_walk_bench; run: qd_counting_walk_bench TREE [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "run/counting_walk.h"
#include "run/dry_run.h"

namespace {

struct Timing {
  double wall = 0;
  double cpu = 0;
};

template <class Work>
Timing Time(const Work& work) {
  const auto wall = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
          static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TREE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> objects = {argv[1]};
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  TAbortRequest abort;
  std::uint64_t files = 0;
  const auto walk = [&] { files = DryRun(objects, false, abort, {}, {}); };
  std::uint64_t counted = 0;
  // Waiting for the counting walk joins its thread: no polling of the waiting thread is timed.
  double walk_ended = 0;  // when the run's walk ended, from the start of walk_and_count
  const auto walk_and_count = [&] {
    const auto start = std::chrono::steady_clock::now();
    TCountingWalk counting(objects, abort);
    files = DryRun(objects, false, abort, {}, {});
    walk_ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counting.Finish();
    counted = counting.Done() ? counting.Files() : 0;
  };
  const auto count_alone = [&] {
    TCountingWalk counting(objects, abort);
    counting.Finish();
  };
  walk();  // warm the cache
  std::vector<double> walk_wall, walk_cpu, both_wall, both_cpu, count_wall, count_cpu, beside_wall;
  for (int round = 0; round < rounds; ++round) {
    const bool walk_first = round % 2 == 0;
    Timing alone;
    Timing both;
    if (walk_first) alone = Time(walk);
    both = Time(walk_and_count);
    beside_wall.push_back(walk_ended);
    if (!walk_first) alone = Time(walk);
    const Timing count = Time(count_alone);
    count_wall.push_back(count.wall);
    count_cpu.push_back(count.cpu);
    walk_wall.push_back(alone.wall);
    walk_cpu.push_back(alone.cpu);
    both_wall.push_back(both.wall);
    both_cpu.push_back(both.cpu);
  }
  std::printf("files taken: %llu (counted: %llu), %d rounds\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(counted), rounds);
  std::printf("walk alone:              wall %.3f s, cpu %.3f s\n", Median(walk_wall), Median(walk_cpu));
  std::printf("counting walk alone:     wall %.3f s, cpu %.3f s\n", Median(count_wall), Median(count_cpu));
  std::printf("walk + counting walk:    wall %.3f s, cpu %.3f s\n", Median(both_wall), Median(both_cpu));
  std::printf("  of which the walk:     wall %.3f s\n", Median(beside_wall));
  std::printf("ratio (with / without):  wall %.2f, cpu %.2f\n", Median(both_wall) / Median(walk_wall),
              Median(both_cpu) / Median(walk_cpu));
  std::printf("the walk, beside / alone: wall %.2f\n", Median(beside_wall) / Median(walk_wall));
  std::printf("counting walk / walk:    wall %.2f, cpu %.2f\n", Median(count_wall) / Median(walk_wall),
              Median(count_cpu) / Median(walk_cpu));
  return 0;
}
