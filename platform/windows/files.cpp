// Files over kernel32: GBK path texts become UTF-16 names through code page
// 936 (never the ANSI code page), so a GBK name is the same file on every
// Windows, whatever its ANSI code page. Every call names the file in its
// "\\?\" form, so paths longer than MAX_PATH work whatever the system's
// long-path setting.
#include "platform/files.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files_native.h"

namespace ck::platform {
namespace {

std::wstring to_wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

std::u16string to_u16(std::wstring_view units) { return std::u16string(units.begin(), units.end()); }

// "\\?\C:\..." or "\\?\UNC\server\share\...": the form in which the file
// functions take a path beyond MAX_PATH characters. They take it as it
// stands ("." and ".." are names there, "/" is no separator), so the path is
// made full first.
std::filesystem::path long_form(const std::filesystem::path& path) {
  const std::wstring& p = path.native();
  if (p.empty() || p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0) return path;
  std::wstring full(p.size() + MAX_PATH, L'\0');
  DWORD n = ::GetFullPathNameW(p.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = ::GetFullPathNameW(p.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return path;
}

// The file a path text names, in its long form.
std::filesystem::path file_path(std::string_view path_text) {
  const std::filesystem::path named = native_path(path_text);
  return named.empty() ? named : long_form(named);
}

// Another program may hold the file for a moment (a sync client, a virus
// scanner): a step that meets its hold is tried again for about a second.
// Replacing a file that is open without delete sharing answers "access
// denied" as well as "sharing violation".
template <class Step>
bool retried_while_held(bool replacing, Step step) {
  const ULONGLONG give_up = ::GetTickCount64() + 1000;
  for (;;) {
    if (step()) return true;
    const DWORD error = ::GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (replacing && error == ERROR_ACCESS_DENIED);
    if (!held || ::GetTickCount64() >= give_up) {
      ::SetLastError(error);
      return false;
    }
    ::Sleep(50);
  }
}

// The file a write lands in: for a symbolic link, the file it leads to, so
// the link stays a link.
std::filesystem::path write_target(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring final_name(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(h, final_name.data(), static_cast<DWORD>(final_name.size()), 0);
  if (n >= final_name.size()) {
    final_name.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, final_name.data(), static_cast<DWORD>(final_name.size()), 0);
  }
  ::CloseHandle(h);
  if (n == 0 || n >= final_name.size()) return path;
  final_name.resize(n);
  return std::filesystem::path(final_name);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool close() {
    if (!ok()) return true;
    const bool closed = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

bool write_all(HANDLE h, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// A security descriptor whose protected DACL lets only the current user in:
// the file's owner-only access, whatever the folder would pass on.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    LPWSTR sid = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
      ::LocalFree(sid);
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
    }
    ::CloseHandle(token);
  }
  ~OwnerOnly() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// A new, exclusive file beside `target`; its name is the target's with a
// random suffix, so two writers never share one.
HANDLE create_temporary(const std::filesystem::path& target, SECURITY_ATTRIBUTES* security,
                        std::filesystem::path* temp) {
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = target;
    temp->concat(L".tmp-" + std::to_wstring(rd()));
    const HANDLE h =
        ::CreateFileW(temp->c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

// A file that is replaced keeps the access it had: the entries of its DACL
// are the new file's own from its creation (the folder may have changed
// since). Null when there is no such file.
class ExistingAccess {
 public:
  explicit ExistingAccess(const std::filesystem::path& path) {
    PACL dacl = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor_) != ERROR_SUCCESS) {
      descriptor_ = nullptr;
      return;
    }
    ::SetSecurityDescriptorControl(descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
  ~ExistingAccess() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  ExistingAccess(const ExistingAccess&) = delete;
  ExistingAccess& operator=(const ExistingAccess&) = delete;
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

}  // namespace

namespace native {

// GBK through code page 936; "/" and "\" both separate names.
std::filesystem::path plain_path(std::string_view path_text) {
  std::wstring name = to_wide(ansi_to_wide(path_text));
  for (wchar_t& c : name) {
    if (c == L'/') c = L'\\';
  }
  return std::filesystem::path(name);
}

Text plain_text(const std::filesystem::path& path) { return wide_to_ansi(to_u16(path.native())); }

// From the module's full name, which may be longer than MAX_PATH: the buffer
// grows until the name fits.
std::filesystem::path executable_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    if (name.size() >= 32768) return {};
    name.resize(name.size() * 2);
  }
  return std::filesystem::path(name).parent_path();
}

}  // namespace native

std::optional<Bytes> read_file_or_missing(std::string_view path_text) {
  const std::filesystem::path path = file_path(path_text);
  if (path.empty()) return std::nullopt;
  HANDLE opened = INVALID_HANDLE_VALUE;
  retried_while_held(false, [&] {
    opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened != INVALID_HANDLE_VALUE;
  });
  Handle file(opened);
  if (!file.ok()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Bytes();
    return std::nullopt;  // a folder, or no access: not the same as missing
  }
  LARGE_INTEGER size{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size)) return std::nullopt;
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  std::uint8_t chunk[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr))
      return std::nullopt;  // a half-read file is not the file
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

bool write_whole_file(std::string_view path_text, const Bytes& bytes, FileAccess access) {
  const std::filesystem::path named = file_path(path_text);
  if (named.empty() || !named.has_filename()) return false;
  const std::filesystem::path target = write_target(named);
  // A read-only file is not replaced. Windows' MoveFileExW refuses one (after
  // a second of tries here); Wine's replaces it.
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;

  // Owner-only access, or the access of the file being replaced, is set as
  // the temporary file is created, so the bytes are never readable by more.
  OwnerOnly owner_only;
  ExistingAccess existing(target);
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  if (access == FileAccess::owner_only) {
    if (!owner_only.get()) return false;
    security.lpSecurityDescriptor = owner_only.get();
  } else {
    security.lpSecurityDescriptor = existing.get();
  }
  std::filesystem::path temp;
  Handle file(create_temporary(target, security.lpSecurityDescriptor ? &security : nullptr, &temp));
  if (!file.ok()) return false;

  bool ok = true;
  ok = ok && write_all(file.get(), bytes.data(), bytes.size());
  ok = ok && ::FlushFileBuffers(file.get());
  ok = file.close() && ok;
  ok = ok && retried_while_held(true, [&] {
         return ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
       });
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

bool append_to_file(std::string_view path_text, const Bytes& bytes) {
  const std::filesystem::path path = file_path(path_text);
  if (path.empty()) return false;
  // Append-only access: every write lands at the end of the file.
  Handle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return false;
  const bool ok = write_all(file.get(), bytes.data(), bytes.size());
  return file.close() && ok;
}

}  // namespace ck::platform
