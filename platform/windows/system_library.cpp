// A system DLL from the system folder alone (system_library.h): by
// LOAD_LIBRARY_SEARCH_SYSTEM32, or by its full path in the system folder on
// a Windows 7 that does not know that flag (no update KB2533623).
#include "platform/windows/system_library.h"

#include <string>

namespace ck::platform::windows {

HMODULE load_system_library(const wchar_t* name) {
  if (HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  if (::GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  // Its own imports are then looked for beside it first.
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace ck::platform::windows
