// A winhttp.dll as someone might leave it in a downloads folder, for the
// tests that put it beside vipcheckin.exe: loading it leaves a file named
// "planted-winhttp-loaded" beside it, and every call it exports fails, so a
// program that took it makes no request.
#include <windows.h>

#include <cstdint>
#include <cwchar>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  constexpr wchar_t kMarker[] = L"planted-winhttp-loaded";
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
  wchar_t* folder_end = std::wcsrchr(path, L'\\');
  if (length == 0 || !folder_end) return TRUE;
  std::wcscpy(folder_end + 1, kMarker);
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return TRUE;
}

// Exported under every WinHttp name (planted_winhttp.def). On x64 one
// calling convention serves every signature, and 0 is FALSE or no handle.
extern "C" std::uintptr_t planted_call_fails() {
  ::SetLastError(12004);  // ERROR_WINHTTP_INTERNAL_ERROR
  return 0;
}
