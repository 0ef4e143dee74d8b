// Helpers the benchmarks share: a stopwatch, the median, and a fair measure
// of how an operation grows with its input on a machine shared with others.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace ck::bench {

inline double seconds_of(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Every iteration times `k` runs of `small` (the operation at 1/k of the
// size, run i on input i of k distinct ones) and then one run of `large`, so
// both see the same load. The k small results are kept until `release` frees
// them, inside the timing: the batch then reads, writes and holds as many
// bytes as the large run, instead of one warm buffer the allocator hands back
// again and again, and the comparison does not favour the small size. The
// counters: per size the fastest run (the least disturbed on a shared
// machine) and the median, and their ratios to linear growth (1 = exactly
// linear, above 1 = worse).
inline void measure_growth(benchmark::State& state, int k, const std::function<void(int)>& small,
                           const std::function<void()>& release, const std::function<void()>& large) {
  std::vector<double> small_runs, large_runs;
  for (auto _ : state) {
    small_runs.push_back(seconds_of([&] {
      for (int i = 0; i < k; ++i) small(i);
      release();
    }));
    large_runs.push_back(seconds_of(large));
  }
  const double small_min = *std::min_element(small_runs.begin(), small_runs.end());
  const double large_min = *std::min_element(large_runs.begin(), large_runs.end());
  const double small_median = median(small_runs), large_median = median(large_runs);
  state.counters["small_ms"] = small_min / k * 1e3;
  state.counters["large_ms"] = large_min * 1e3;
  state.counters["growth"] = small_min > 0 ? large_min / small_min : 0;
  state.counters["growth_median"] = small_median > 0 ? large_median / small_median : 0;
}

}  // namespace ck::bench
