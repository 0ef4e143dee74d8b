/*
 * Wraps native file handles and permission calls for tests. HeldFile keeps a read-only handle, a
 * Windows HANDLE or a POSIX descriptor stored in an intptr_t, until release or destruction.
 * ReadOnlyFile applies read-only state in its constructor, keeps the reason when that fails, and
 * undoes it in its destructor. access_of reports who may open a file; each part has a Windows and
 * a POSIX body chosen by _WIN32.
 */
#include "tests/support/native_file.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>

#include <vector>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace ck::testing {

#ifdef _WIN32

// Read and write are always shared; delete only with with_delete. On failure the handle is
// INVALID_HANDLE_VALUE, so is_open() is false.
HeldFile::HeldFile(const std::filesystem::path& path, Sharing sharing)
    : handle_(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | (sharing == Sharing::with_delete ? FILE_SHARE_DELETE : 0),
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

HeldFile::~HeldFile() { release(); }

// Resetting after the close makes a second release, or the destructor, do nothing.
void HeldFile::release() {
  if (is_open()) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

// ORs in the read-only bit and keeps the other attributes.
ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
    failure_ = "cannot set the read-only attribute: error " + std::to_string(::GetLastError());
}

// Clears only the read-only bit, whether or not the constructor managed to set it.
ReadOnlyFile::~ReadOnlyFile() {
  const DWORD attributes = ::GetFileAttributesW(path_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(path_.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool HeldFile::is_open() const { return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE; }

// Rewinds first so each call returns the whole file; stops at a read failure or at 0 bytes.
std::string HeldFile::read_from_start() {
  if (!is_open()) return {};
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  ::SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  std::string out;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  return out;
}

// Who the DACL lets in, besides the system itself.
std::string access_of(const std::filesystem::path& path) {
  // Only allow ACEs count. The current user's SID sets owner; any SID other than LocalSystem sets
  // others.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
    return "unreadable";
  std::vector<std::uint8_t> user;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    ::CloseHandle(token);
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  ::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  // A null DACL lets everyone in, so it counts as shared.
  bool owner = false, others = dacl == nullptr;  // no DACL: everyone may
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = &ace->SidStart;
    if (!user.empty() && ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, sid))
      owner = true;
    else if (!system || !::EqualSid(system, sid))
      others = true;
  }
  if (system) ::FreeSid(system);
  ::LocalFree(descriptor);
  // Owner and no one else gives "owner only"; anyone else gives "shared"; neither gives "nobody".
  return owner && !others ? "owner only" : others ? "shared" : "nobody";
}

#else

// Sharing has no meaning on POSIX and is ignored.
HeldFile::HeldFile(const std::filesystem::path& path, Sharing) : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

HeldFile::~HeldFile() { release(); }

void HeldFile::release() {
  if (is_open()) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

namespace {

// The file's inode flags through FS_IOC_SETFLAGS, as chattr sets them.
bool set_immutable(const std::filesystem::path& path, bool on, std::string* failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  int flags = 0;
  bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Reads the current flags and toggles only FS_IMMUTABLE_FL, so the other inode flags stay.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!ok && failure) *failure = std::string("cannot make the file immutable (chattr +i): ") + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  // On a failed chmod the immutable flag is not tried.
  if (::chmod(path.c_str(), 0400) != 0) {
    failure_ = std::string("chmod: ") + std::strerror(errno);
    return;
  }
  // immutable_ is true only when setting the flag worked, so the destructor clears only what was
  // set.
  if (::geteuid() == 0) immutable_ = set_immutable(path, true, &failure_);
}

ReadOnlyFile::~ReadOnlyFile() {
  // The immutable flag goes first, because an immutable file refuses chmod.
  if (immutable_) set_immutable(path_, false, nullptr);
  ::chmod(path_.c_str(), 0600);
}

bool HeldFile::is_open() const { return handle_ >= 0; }

// pread from an explicit offset leaves the file position alone; each call starts at byte 0. A
// closed handle makes pread fail, giving "".
std::string HeldFile::read_from_start() {
  std::string out;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(static_cast<int>(handle_), buffer, sizeof buffer, at);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

std::string access_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "unreadable";
  // Keeps the permission bits plus setuid, setgid and sticky; e.g. 0644 becomes "0644", and
  // text[8] fits four digits and the NUL.
  const unsigned mode = st.st_mode & 07777;
  if (mode == 0600) return "owner only";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

#endif

}  // namespace ck::testing
