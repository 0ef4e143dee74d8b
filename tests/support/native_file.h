// What the file system itself says about a file, asked natively (POSIX calls
// on Linux, kernel32 and advapi32 on Windows), for the tests of the file
// layers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ck::testing {

// A file held open for reading, as another program might hold it while the
// file layer replaces it. On Windows it is shared for deletion, which a
// replacement needs, unless it is opened without (as sync clients and virus
// scanners open files).
class HeldFile {
 public:
  enum class Sharing { with_delete, without_delete };
  explicit HeldFile(const std::filesystem::path& path, Sharing sharing = Sharing::with_delete);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool is_open() const;
  // Closes the file before the end of the scope (from any thread).
  void release();
  // The contents of the file as opened, from its first byte.
  std::string read_from_start();

 private:
  std::intptr_t handle_;
};

// Makes a file read-only while alive, the way its owner would, in a way
// that stops a write as root too: mode 0400 on Linux, plus the immutable
// attribute when running as root (whom modes do not stop; chattr +i); the
// read-only attribute on Windows. Put back (0600, or no attribute) at the end.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  // "" when the file is read-only now; otherwise why not, for GTEST_SKIP.
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path path_;
  std::string failure_;
  bool immutable_ = false;
};

// Who may open the file: "owner only" when only the current user may (mode
// 0600; on Windows a DACL that allows no one else but the system itself);
// otherwise the mode in octal on Linux, and "shared" on Windows.
std::string access_of(const std::filesystem::path& path);

}  // namespace ck::testing
