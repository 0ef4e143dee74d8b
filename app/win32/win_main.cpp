// The program's entry on Windows: one copy per program folder, the window,
// and the message loop that drives it until the window is closed.
#include <windows.h>

#include "app/win32/command_entry.h"
#include "app/win32/main_window.h"
#include "app/win32/single_copy.h"
#include "platform/files.h"
#include "platform/win32/message_pump.h"

namespace {

// Every DLL loaded from now on, by the program or by the system's own
// libraries, comes from the system folder (KnownDLLs and the manifest's
// assemblies aside), never from the program's folder, where anything may
// lie. Taken by name: a Windows 7 without update KB2533623 lacks it.
void load_dlls_from_the_system_folder_only() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (!found) return;
  reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)()>(found))(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  load_dlls_from_the_system_folder_only();
  // The window scales itself to the system DPI.
  ::SetProcessDPIAware();
  // --check-in-now, --help, --version: no window at all.
  if (const auto exit_code = ck::run_command_line()) return *exit_code;
  // Before the window reads the settings: a second start in this folder
  // brings the running window to the front and ends, touching no file.
  ck::SingleCopy single_copy(ck::platform::program_folder().wstring());
  if (!single_copy.claim()) return 0;
  // The web layer yields to the window through this pump during a run.
  ck::platform::win32::install_win32_message_pump();
  ck::MainWindow window;
  if (!window.handle()) return 1;
  window.set_quit_on_close(true);
  single_copy.set_window(window.handle());
  window.show(show);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
