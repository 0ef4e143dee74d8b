// The start-with-the-system item on Win32: in the window's system menu (the
// title-bar icon's menu, Alt+Space) and in the status bar's context menu,
// its check read fresh each time a menu opens.
#pragma once

#include <windows.h>

namespace ck {

class WindowBehaviour;

// The item's command, in WM_SYSCOMMAND's range for applications (below
// 0xF000, the low four bits left to the system).
inline constexpr UINT kAutostartCommand = 0x0110;

// Puts the item into the system menu of `window`, above Close.
void add_autostart_item(HWND window, const WindowBehaviour& behaviour);

// Handles the messages that concern the item; true when `message` was one
// of them, with the window procedure's answer in `*answer`.
bool handle_autostart_message(WindowBehaviour& behaviour, HWND window, HWND status_bar, UINT message, WPARAM w,
                              LPARAM l, LRESULT* answer);

}  // namespace ck
