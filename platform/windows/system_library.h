// Loading a system DLL that is not one of Windows' KnownDLLs, from the system
// folder alone. The program may sit in a downloads folder: a DLL of the same
// name beside it must never be the one loaded. GUI thread or any thread.
#pragma once

#include <windows.h>

namespace ck::platform::windows {

// The DLL `name` ("winhttp.dll") from the system folder, or null with the
// reason as the thread's last error. A Windows 7 without update KB2533623
// knows no LOAD_LIBRARY_SEARCH_ flags: there the file is named by its full
// path in the system folder.
HMODULE load_system_library(const wchar_t* name);

// `name` of `module` as a function pointer of type `Function`; null when
// the module is null or lacks it.
template <typename Function>
Function system_function(HMODULE module, const char* name) {
  const FARPROC found = module ? ::GetProcAddress(module, name) : nullptr;
  // Through the generic function pointer type, which converts to any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

}  // namespace ck::platform::windows
