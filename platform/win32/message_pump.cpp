/*
 * Non-blocking Win32 queue drain, registered as the platform's message pump.
 */
#include "platform/win32/message_pump.h"

#include <windows.h>

#include "platform/message_pump.h"

namespace ck::platform::win32 {
namespace {

void pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      // Looping on would peek the reposted WM_QUIT again and never end, so the pump returns and
      // leaves it to the outer loop.
      return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace

void install_win32_message_pump() { install_message_pump(&pump); }

}  // namespace ck::platform::win32
