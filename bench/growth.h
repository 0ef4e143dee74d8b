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

// Every iteration times `k` runs of `small` (the operation at 1/k of the size,
// its buffers warm after the first) and then one run of `large`, so both see
// the same load. Counters: the medians of one run at each size, and their
// ratio to linear growth (1 = exactly linear, above 1 = worse).
inline void measure_growth(benchmark::State& state, int k, const std::function<void()>& small,
                           const std::function<void()>& large) {
  std::vector<double> small_runs, large_runs;
  for (auto _ : state) {
    small_runs.push_back(seconds_of([&] {
      for (int i = 0; i < k; ++i) small();
    }));
    large_runs.push_back(seconds_of(large));
  }
  const double all_small = median(small_runs), one_large = median(large_runs);
  state.counters["small_ms"] = all_small / k * 1e3;
  state.counters["large_ms"] = one_large * 1e3;
  state.counters["growth"] = all_small > 0 ? one_large / all_small : 0;
}

}  // namespace ck::bench
