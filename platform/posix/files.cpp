// Files on Linux, over POSIX calls. A path text becomes a UTF-8 name (GBK
// converted at this edge), "\" and "/" separate the names, and a leading
// "\" is the root, so "\home\me\a.ini" is /home/me/a.ini.
//
// A new file of shared access gets 0666 less the umask, an owner-only one
// 0600, and a replaced file keeps its mode. A replace writes a temporary
// file beside the target, syncs it, renames it over the target and syncs
// the folder. A file the process may not write (by its mode or the
// immutable attribute) is left alone, as Windows leaves a read-only one. A
// symbolic link is followed to the end of its chain, so the link stays a
// link. Another program that holds the old file open keeps reading the old
// contents.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/codepage.h"
#include "platform/files_native.h"

namespace ck::platform {
namespace {

// The file a write lands in: the path itself or, for a symbolic link, the
// file at the end of its chain of links (which need not exist yet).
std::optional<std::filesystem::path> write_target(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;  // a loop of links
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A new, exclusive file beside `target`; its name is the target's with a
// random suffix, so two writers never share one.
int create_temporary(const std::filesystem::path& target, mode_t mode, std::filesystem::path* temp) {
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = target;
    temp->concat(".tmp-" + std::to_string(rd()));
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_directory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace native {

std::filesystem::path plain_path(std::string_view path_text) {
  std::string utf8 = gbk_to_utf8_edge(path_text);
  // After the conversion a 0x5C byte can only be a backslash: in GBK it may
  // also be the second byte of a character.
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(utf8);
}

Text plain_text(const std::filesystem::path& path) { return utf8_to_gbk_edge(path.string()); }

std::filesystem::path executable_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace native

std::optional<Bytes> read_file_or_missing(std::string_view path_text) {
  const std::filesystem::path path = native_path(path_text);
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Bytes();
    return std::nullopt;
  }
  std::optional<Bytes> bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.emplace();
    bytes->reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[16384];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) bytes.reset();  // a half-read file is not the file
      if (n <= 0) break;
      bytes->insert(bytes->end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  return bytes;
}

bool write_whole_file(std::string_view path_text, const Bytes& bytes, FileAccess access) {
  const std::filesystem::path named = native_path(path_text);
  if (named.empty() || !named.has_filename()) return false;
  // Renaming over a link would replace the link; the file behind it is meant.
  const std::optional<std::filesystem::path> resolved = write_target(named);
  if (!resolved || !resolved->has_filename()) return false;
  const std::filesystem::path& target = *resolved;
  // The rename would replace a file that we may not write (read-only, or
  // immutable); leave such a file alone, as Windows leaves a read-only one.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return false;

  std::filesystem::path temp;
  const int fd = create_temporary(target, access == FileAccess::owner_only ? 0600 : 0666, &temp);
  if (fd < 0) return false;

  bool ok = true;
  if (access == FileAccess::owner_only) {
    ok = ::fchmod(fd, 0600) == 0;
  } else {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  }
  ok = ok && write_all(fd, bytes.data(), bytes.size());
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_directory(target.parent_path());
  return true;
}

bool append_to_file(std::string_view path_text, const Bytes& bytes) {
  const std::filesystem::path path = native_path(path_text);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size());
  ok = (::close(fd) == 0) && ok;
  return ok;
}

}  // namespace ck::platform
