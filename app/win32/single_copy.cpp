#include "app/win32/single_copy.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <vector>

#include "app/literals.h"
#include "app/win32/main_window.h"
#include "platform/win32/text.h"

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
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()), upper.data(), n,
                  nullptr, nullptr, 0);
  return upper;
}

// TOKEN_USER or TOKEN_OWNER of this process; empty when unreadable.
std::vector<BYTE> token_part(TOKEN_INFORMATION_CLASS part) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, part, nullptr, 0, &size);
  std::vector<BYTE> data(size);
  if (size == 0 || !::GetTokenInformation(token, part, data.data(), size, &size)) data.clear();
  ::CloseHandle(token);
  return data;
}

// This process's user, and the owner its objects get by default (on an
// elevated administrator, the Administrators group).
struct Identity {
  std::vector<BYTE> user = token_part(TokenUser);
  std::vector<BYTE> default_owner = token_part(TokenOwner);

  PSID user_sid() const { return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid; }
  PSID owner_sid() const {
    return default_owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*>(default_owner.data())->Owner;
  }
};

// Owned by our user and granting our user alone everything; default
// security (null) when it cannot be made.
class UserOnly {
 public:
  explicit UserOnly(const Identity& me) {
    LPWSTR sid = nullptr;
    if (!me.user_sid() || !::ConvertSidToStringSidW(me.user_sid(), &sid)) return;
    const std::wstring sddl = L"O:" + std::wstring(sid) + L"D:P(A;;GA;;;" + sid + L")";
    ::LocalFree(sid);
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
      descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
  }
  ~UserOnly() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  UserOnly(const UserOnly&) = delete;
  UserOnly& operator=(const UserOnly&) = delete;
  SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Whether a kernel object (opened with READ_CONTROL) belongs to our user.
bool owned_by(HANDLE object, const Identity& me) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return false;
  const bool ours = owner && ((me.user_sid() && ::EqualSid(owner, me.user_sid())) ||
                              (me.owner_sid() && ::EqualSid(owner, me.owner_sid())));
  ::LocalFree(descriptor);
  return ours;
}

std::wstring module_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring process_image(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return std::wstring();
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  const bool ok = ::QueryFullProcessImageNameW(process, 0, path.data(), &size) != 0;
  ::CloseHandle(process);
  if (!ok) return std::wstring();
  path.resize(size);
  return path;
}

bool same_file_name(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// A window of this program running from this very .exe: its class, and the
// image of the process behind it.
bool is_our_window(HWND window, const std::wstring& own_exe) {
  wchar_t name[64] = {};
  if (!::GetClassNameW(window, name, 64) || std::wcscmp(name, kWindowClass) != 0) return false;
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  if (pid == 0) return false;
  const std::wstring image = process_image(pid);
  return !image.empty() && !own_exe.empty() && same_file_name(long_path(image), long_path(own_exe));
}

// The folder's name is held by something that is not this program: the
// user hears of it, rather than a start that silently does nothing.
bool refuse() {
  ::MessageBoxW(nullptr, platform::win32::wide_of(literals::guard_held_message()).c_str(),
                platform::win32::wide_of(literals::product_title()).c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  return false;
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

SingleCopy::SingleCopy(const std::wstring& program_folder)
    : name_(program_folder.empty() ? std::wstring() : name_for(program_folder)) {}

SingleCopy::~SingleCopy() {
  if (window_) ::UnmapViewOfFile(const_cast<LONG64*>(window_));
  if (slot_) ::CloseHandle(slot_);
  if (mutex_) ::CloseHandle(mutex_);
}

std::wstring SingleCopy::name_for(const std::wstring& folder) {
  std::wstring path = long_path(full_path(folder));
  // "C:\Apps\A\" and "C:\Apps\A" are one folder; a drive's root keeps its "\".
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  wchar_t digits[17] = {};
  std::swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(hash_of(upper_case(path))));
  return L"Local\\vipcheckin-" + std::wstring(digits);
}

bool SingleCopy::claim(bool interactive) {
  // A folder that cannot be told has no name to guard it: a name made up for
  // it (the current directory's, say) would be another folder's guard.
  // Unguarded, as when the guard cannot be set up.
  if (name_.empty()) return true;
  const Identity me;
  UserOnly security(me);
  const ULONGLONG deadline = ::GetTickCount64() + kWaitForWindowMs;
  for (int round = 0; round < kRounds; ++round) {
    mutex_ = ::CreateMutexW(security.get(), FALSE, name_.c_str());
    if (!mutex_) {
      // The name exists and shuts our user out, or names another kind of
      // object: not one of ours.
      const DWORD error = ::GetLastError();
      if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE) return interactive && refuse();
      return true;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      // First in the folder: the place where the window will be published.
      slot_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, security.get(), PAGE_READWRITE, 0, sizeof(LONG64),
                                   slot_name(name_).c_str());
      // Memory of that name made first by someone else is not where our
      // window goes (later starts will then report the name as held).
      if (slot_ && ::GetLastError() == ERROR_ALREADY_EXISTS && !owned_by(slot_, me)) {
        ::CloseHandle(slot_);
        slot_ = nullptr;
      }
      if (slot_) window_ = static_cast<volatile LONG64*>(::MapViewOfFile(slot_, FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
      // A holder that is just ending may still keep the memory open with its
      // window in it; that window is not this copy's.
      if (window_) ::InterlockedExchange64(window_, 0);
      return true;
    }
    const bool ours = owned_by(mutex_, me);
    ::CloseHandle(mutex_);
    mutex_ = nullptr;
    if (!interactive) return false;
    if (!ours) return refuse();
    HWND window = nullptr;
    switch (running_window(&window, deadline)) {
      case Holder::ours: bring_to_front(window); return false;
      case Holder::stranger: return refuse();
      case Holder::unseen: break;
    }
    // No window yet: the holder is ending, or failed to make one. Once it
    // is gone, the next round takes the folder.
    ::Sleep(50);
  }
  // Held all along without a window to show.
  return refuse();
}

void SingleCopy::set_window(HWND window) {
  if (window_) ::InterlockedExchange64(window_, static_cast<LONG64>(reinterpret_cast<INT_PTR>(window)));
}

SingleCopy::Holder SingleCopy::running_window(HWND* window, ULONGLONG deadline) const {
  const Identity me;
  const std::wstring own_exe = module_path();
  do {
    if (HANDLE slot = ::OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, slot_name(name_).c_str())) {
      const bool ours = owned_by(slot, me);
      LONG64 value = 0;
      if (ours) {
        if (void* view = ::MapViewOfFile(slot, FILE_MAP_READ, 0, 0, sizeof(LONG64))) {
          value = *static_cast<volatile LONG64*>(view);
          ::UnmapViewOfFile(view);
        }
      }
      ::CloseHandle(slot);
      if (!ours) return Holder::stranger;
      HWND found = reinterpret_cast<HWND>(static_cast<INT_PTR>(value));
      if (found && ::IsWindow(found)) {
        if (!is_our_window(found, own_exe)) return Holder::stranger;
        *window = found;
        return Holder::ours;
      }
    } else if (::GetLastError() == ERROR_ACCESS_DENIED) {
      return Holder::stranger;
    }
    if (::GetTickCount64() >= deadline) break;
    ::Sleep(50);
  } while (true);
  return Holder::unseen;
}

}  // namespace ck
