#include "app/win32/single_copy.h"

#include <cstdio>
#include <vector>

namespace ck {
namespace {

constexpr DWORD kWaitForWindowMs = 3000;
constexpr int kRounds = 5;

std::wstring slot_name(const std::wstring& name) { return name + L"-window"; }

// 64-bit FNV-1a over the UTF-16 units.
std::uint64_t hash_of(const std::wstring& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (wchar_t unit : text) {
    for (int shift : {0, 8}) {
      h ^= (static_cast<std::uint16_t>(unit) >> shift) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

std::wstring full_path(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return full;
}

// The long form of a path that exists (8.3 names spelled out); else as is.
std::wstring long_path(const std::wstring& path) {
  const DWORD size = ::GetLongPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD n = ::GetLongPathNameW(path.c_str(), full.data(), size);
  if (n == 0 || n >= size) return path;
  full.resize(n);
  return full;
}

std::wstring upper_case(const std::wstring& text) {
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                                nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return text;
  std::wstring upper(static_cast<std::size_t>(n), L'\0');
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()), upper.data(),
                  n, nullptr, nullptr, 0);
  return upper;
}

void bring_to_front(HWND window) {
  // Asynchronous: the running copy may be inside a request of its run and
  // answer only when it is done; this copy does not wait for that.
  if (::IsIconic(window)) {
    ::ShowWindowAsync(window, SW_RESTORE);
  } else if (!::IsWindowVisible(window)) {
    ::ShowWindowAsync(window, SW_SHOW);
  }
  // Allowed: the user has just started this copy, so it owns the foreground.
  ::SetForegroundWindow(window);
}

}  // namespace

SingleCopy::SingleCopy(const std::wstring& program_folder) : name_(name_for(program_folder)) {}

SingleCopy::~SingleCopy() {
  if (window_) ::UnmapViewOfFile(const_cast<LONG64*>(window_));
  if (slot_) ::CloseHandle(slot_);
  if (mutex_) ::CloseHandle(mutex_);
}

std::wstring SingleCopy::program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
}

std::wstring SingleCopy::name_for(const std::wstring& folder) {
  std::wstring path = long_path(full_path(folder));
  // "C:\Apps\A\" and "C:\Apps\A" are one folder; a drive's root keeps its "\".
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  wchar_t digits[17] = {};
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash_of(upper_case(path))));
  return L"Local\\vipcheckin-" + std::wstring(digits);
}

bool SingleCopy::claim() {
  for (int round = 0; round < kRounds; ++round) {
    mutex_ = ::CreateMutexW(nullptr, FALSE, name_.c_str());
    if (!mutex_) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      // First in the folder: the place where the window will be published.
      slot_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG64),
                                   slot_name(name_).c_str());
      if (slot_)
        window_ = static_cast<volatile LONG64*>(::MapViewOfFile(slot_, FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
      // A holder that is just ending may still keep the memory open with its
      // window in it; that window is not this copy's.
      if (window_) ::InterlockedExchange64(window_, 0);
      return true;
    }
    ::CloseHandle(mutex_);
    mutex_ = nullptr;
    if (HWND window = running_window()) {
      bring_to_front(window);
      return false;
    }
    // The holder showed no window: it is ending, or failed to make one.
    // Once it is gone, the next round takes the folder.
    ::Sleep(50);
  }
  // Someone holds the folder all along without a window: stay out of its way.
  return false;
}

void SingleCopy::set_window(HWND window) {
  if (window_) ::InterlockedExchange64(window_, static_cast<LONG64>(reinterpret_cast<INT_PTR>(window)));
}

HWND SingleCopy::running_window() const {
  const ULONGLONG deadline = ::GetTickCount64() + kWaitForWindowMs;
  do {
    if (HANDLE slot = ::OpenFileMappingW(FILE_MAP_READ, FALSE, slot_name(name_).c_str())) {
      LONG64 value = 0;
      if (void* view = ::MapViewOfFile(slot, FILE_MAP_READ, 0, 0, sizeof(LONG64))) {
        value = *static_cast<volatile LONG64*>(view);
        ::UnmapViewOfFile(view);
      }
      ::CloseHandle(slot);
      HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
      if (window && ::IsWindow(window)) return window;
    }
    ::Sleep(50);
  } while (::GetTickCount64() < deadline);
  return nullptr;
}

}  // namespace ck
