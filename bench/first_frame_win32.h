// The stopwatch of the Windows start-up probes: the wall-clock time, in ns
// since the Unix epoch as the script's `date +%s%N` gives it, at which a
// shown window's first frame is on screen.
#pragma once

#include <windows.h>

#include <cstdio>

namespace ck::bench {

inline long long realtime_ns() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116444736000000000LL) * 100;  // 100-ns ticks since 1601
}

// With CK_START_PHASES in the environment, a probe names the moment each
// step of its start is done ("phase <name> <ns>"), to compare the steps of
// two programs; the benchmark reads only the first frame's line.
inline void print_phase(const char* name) {
  static const bool wanted = ::GetEnvironmentVariableW(L"CK_START_PHASES", nullptr, 0) != 0;
  if (!wanted) return;
  std::printf("phase %s %lld\n", name, realtime_ns());
}

inline void print_time(long long ns) {
  std::printf("first_frame_ns %lld\n", ns);
  std::fflush(stdout);
}

// Runs the queue dry and prints the time. Paint messages come only when
// nothing else waits, so by then every control has drawn.
inline void print_first_frame() {
  MSG message;
  for (;;) {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (::GetQueueStatus(QS_PAINT) == 0) break;
  }
  ::GdiFlush();
  print_time(realtime_ns());
}

}  // namespace ck::bench
