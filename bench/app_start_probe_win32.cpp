// The Win32 window with a stopwatch: prints the wall-clock time (ns since the
// Unix epoch) at which the window's first frame has been painted, then quits.
// bench/app_idle_wine.sh compares it with the moment it started the process
// under Wine, so the figure covers Wine's process start, loading the program
// and building the window. With --no-window it prints the time as soon as
// WinMain is reached: the part of the figure that is Wine's process start.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "app/win32/main_window.h"
#include "platform/win32gui/win32_message_pump.h"

namespace {

long long realtime_ns() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return (ticks - 116444736000000000LL) * 100;  // 100-ns ticks since 1601
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  // The reference: Wine's own start of a process, up to its WinMain.
  if (std::strstr(command_line, "--no-window")) {
    std::printf("first_frame_ns %lld\n", realtime_ns());
    return 0;
  }
  ::SetProcessDPIAware();
  ck::platform::win32gui::install_win32_message_pump();
  ck::MainWindow window;
  if (!window.handle()) return 1;
  window.show(SW_SHOWNORMAL);
  // The first frame is on screen once the queue has run dry: paint messages
  // come only when nothing else waits, so by then every control has drawn.
  MSG message;
  for (;;) {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (::GetQueueStatus(QS_PAINT) == 0) break;
  }
  ::GdiFlush();
  std::printf("first_frame_ns %lld\n", realtime_ns());
  std::fflush(stdout);
  return 0;
}
