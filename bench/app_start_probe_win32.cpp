// The Win32 window with a stopwatch: prints the wall-clock time (ns since the
// Unix epoch) at which the window's first frame has been painted, then quits.
// bench/app_idle_wine.sh compares it with the moment it started the process
// under Wine, so the figure covers Wine's process start, loading the program
// and building the window. With --no-window it prints the time as soon as
// WinMain is reached: the part of the figure that is Wine's process start.
// Between the two it walks the program's own start (app/win32/win_main.cpp):
// the command line, the folder's guard, the window.
#include <windows.h>

#include <cstring>

#include "app/win32/command_entry.h"
#include "app/win32/main_window.h"
#include "app/win32/single_copy.h"
#include "first_frame_win32.h"
#include "platform/files.h"
#include "platform/win32/message_pump.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  // The reference: Wine's own start of a process, up to its WinMain.
  if (std::strstr(command_line, "--no-window")) {
    ck::bench::print_time(ck::bench::realtime_ns());
    return 0;
  }
  ck::bench::print_phase("winmain");
  ::SetProcessDPIAware();
  if (const auto exit_code = ck::run_command_line()) return *exit_code;
  ck::SingleCopy single_copy(ck::platform::program_folder().wstring());
  if (!single_copy.claim()) return 0;
  ck::bench::print_phase("command_line_and_guard");
  ck::platform::win32::install_win32_message_pump();
  ck::MainWindow window;
  if (!window.handle()) return 1;
  ck::bench::print_phase("window_built");
  single_copy.set_window(window.handle());
  window.show(SW_SHOWNORMAL);
  ck::bench::print_phase("shown");
  ck::bench::print_first_frame();
  return 0;
}
