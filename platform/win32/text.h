// Window texts: GBK Text on our side, UTF-16 on the window's. Both ways
// convert with code page 936 named explicitly, never the ANSI code page, so
// the window shows the same texts on a Windows set to another one.
// GUI thread only (no state, but the callers are all on it).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/types.h"

namespace ck::platform::win32 {

std::wstring wide_of(std::string_view text);
// A character GBK cannot hold (typed or pasted by the user) becomes "?".
Text text_of(std::wstring_view text);

// A window's whole text (GetWindowTextW), as GBK.
Text window_text(HWND window);
void set_window_text(HWND window, std::string_view text);

}  // namespace ck::platform::win32
