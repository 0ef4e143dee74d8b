// The real "process pending window messages" on Windows: PeekMessageW,
// TranslateMessage, DispatchMessageW until the queue is empty. GUI thread
// only.
#pragma once

namespace ck::platform::win32 {

// Installs the Win32 pump into platform/message_pump.h. A WM_QUIT met there
// is posted again, so the program's own message loop still ends on it.
void install_win32_message_pump();

}  // namespace ck::platform::win32
