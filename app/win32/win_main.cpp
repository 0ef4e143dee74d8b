// The program's entry on Windows: the window, and the message loop that
// drives it until the window is closed.
#include <windows.h>

#include "app/win32/main_window.h"
#include "platform/win32gui/win32_message_pump.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  // The window scales itself to the system DPI.
  ::SetProcessDPIAware();
  // The web layer yields to the window through this pump during a run.
  ck::platform::win32gui::install_win32_message_pump();
  ck::MainWindow window;
  if (!window.handle()) return 1;
  window.set_quit_on_close(true);
  window.show(show);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
