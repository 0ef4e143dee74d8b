/*
 * Shows one start-with-the-system command in two places. It is added to the system menu once at
 * creation, and its check is set again whenever that menu opens. The status bar's right-click menu
 * is a fresh popup built each time. Both routes call on_autostart_item and then refresh the system
 * menu's check, so the two places agree.
 */
#include "app/win32/autostart_menu.h"

#include "app/literals.h"
#include "app/window_behaviour.h"
#include "platform/win32/text.h"

namespace ck {
namespace {

void show_check(HMENU menu, const WindowBehaviour& behaviour) {
  ::CheckMenuItem(menu, kAutostartCommand, MF_BYCOMMAND | (behaviour.autostart_checked() ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

void add_autostart_item(HWND window, const WindowBehaviour& behaviour) {
  // FALSE gets the window's own editable copy of the system menu, not a reset to the default.
  HMENU menu = ::GetSystemMenu(window, FALSE);
  if (!menu) return;
  const std::wstring caption = platform::win32::wide_of(literals::autostart_caption());
  ::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, kAutostartCommand, caption.c_str());
  ::InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
  show_check(menu, behaviour);
}

bool handle_autostart_message(WindowBehaviour& behaviour, HWND window, HWND status_bar, UINT message, WPARAM w,
                              LPARAM l, LRESULT* answer) {
  switch (message) {
    case WM_INITMENUPOPUP:
      // The high word of lParam is nonzero only when the popup being opened is the window menu.
      if (!HIWORD(l)) return false;  // not the system menu
      show_check(reinterpret_cast<HMENU>(w), behaviour);
      *answer = ::DefWindowProcW(window, message, w, l);
      return true;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam, so they are masked off before the comparison.
      if ((w & 0xFFF0) != kAutostartCommand) return false;
      behaviour.on_autostart_item();
      show_check(::GetSystemMenu(window, FALSE), behaviour);
      *answer = 0;
      return true;
    case WM_CONTEXTMENU: {
      if (!status_bar || reinterpret_cast<HWND>(w) != status_bar) return false;
      // The coordinates are read as signed, because a screen left of or above the primary one
      // gives negative values.
      POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      HMENU popup = ::CreatePopupMenu();
      const std::wstring caption = platform::win32::wide_of(literals::autostart_caption());
      ::AppendMenuW(popup, MF_STRING | (behaviour.autostart_checked() ? MF_CHECKED : MF_UNCHECKED), kAutostartCommand,
                    caption.c_str());
      if (at.x == -1 && at.y == -1) {  // from the keyboard: at the status bar
        RECT r{};
        ::GetWindowRect(status_bar, &r);
        at = {r.left, r.top};
      }
      // TPM_RETURNCMD returns the chosen command instead of posting WM_COMMAND. The result is 0
      // when the menu is dismissed.
      const UINT chosen = static_cast<UINT>(
          ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window, nullptr));
      ::DestroyMenu(popup);
      if (chosen == kAutostartCommand) {
        behaviour.on_autostart_item();
        show_check(::GetSystemMenu(window, FALSE), behaviour);
      }
      *answer = 0;
      return true;
    }
  }
  return false;
}

}  // namespace ck
