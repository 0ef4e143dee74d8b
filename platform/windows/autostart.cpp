// Starting with the session on Windows: a value under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run holding the quoted full
// path of the program. The folder's name for the hash is its full path in
// capitals, as UTF-16, so every spelling of one folder gives one value.
#include "platform/autostart.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/autostart_name.h"

namespace ck::platform {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Two-call GetFullPathNameW: the first returns the size including the zero, the second fills it;
// on failure, or a result that outgrew the buffer between calls, the path comes back as given.
std::wstring full_path(const fs::path& program) {
  const std::wstring given = program.wstring();
  const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return given;
  std::wstring full(size, L'\0');
  const DWORD written = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return given;
  full.resize(written);
  return full;
}

// Windows' paths ignore case; compare and hash them upper-cased.
std::wstring upper(std::wstring text) {
  if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring quoted_program(const fs::path& program) { return L"\"" + full_path(program) + L"\""; }

std::wstring value_name(const fs::path& program) {
  const std::string name = autostart_entry_name(program);
  // Each char is widened on its own, which gives the intended name only while autostart_entry_name
  // returns ASCII.
  return std::wstring(name.begin(), name.end());
}

}  // namespace

fs::path running_program() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // n equal to the buffer size means the path was cut short, so the buffer doubles and the call
    // repeats; a 300-character path fails at 260 and fits at 520.
    if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string autostart_entry_name(const fs::path& program) {
  std::wstring folder = upper(full_path(program));
  const std::size_t slash = folder.find_last_of(L"\\/");
  // Keeps what precedes the last separator: for C:\APP\CK.EXE the folder is C:\APP; a bare name
  // with no separator gives an empty folder.
  folder.resize(slash == std::wstring::npos ? 0 : slash);
  // The UTF-16 units' raw bytes, two per character, are what gets hashed.
  const std::string bytes(reinterpret_cast<const char*>(folder.data()), folder.size() * sizeof(wchar_t));
  return autostart_name_of_key(bytes);
}

bool autostart_is_on(const fs::path& program) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  const std::wstring name = value_name(program);
  std::wstring value;
  LSTATUS status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // size is a byte count; the string gets one unit more than it, and after the read any
    // terminating zeros the stored value carries are trimmed off.
    value.resize(size / sizeof(wchar_t) + 1);
    status = ::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    value.resize(status == ERROR_SUCCESS ? size / sizeof(wchar_t) : 0);
    while (!value.empty() && value.back() == L'\0') value.pop_back();
  }
  ::RegCloseKey(key);
  // Compared upper-cased, so a value written with another spelling of the same path still counts
  // as on.
  return !value.empty() && upper(value) == upper(quoted_program(program));
}

bool set_autostart(const fs::path& program, bool on) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const std::wstring name = value_name(program);
  LSTATUS status;
  if (on) {
    const std::wstring data = quoted_program(program);
    status = ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  } else {
    status = ::RegDeleteValueW(key, name.c_str());
    // Deleting a value that is already gone counts as turning autostart off.
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace ck::platform
