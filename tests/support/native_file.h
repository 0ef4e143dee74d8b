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
// replacement needs.
class HeldFile {
 public:
  explicit HeldFile(const std::filesystem::path& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool is_open() const;
  // The contents of the file as opened, from its first byte.
  std::string read_from_start();

 private:
  std::intptr_t handle_;
};

// Who may open the file: "owner only" when only the current user may (mode
// 0600; on Windows a DACL that allows no one else but the system itself);
// otherwise the mode in octal on Linux, and "shared" on Windows.
std::string access_of(const std::filesystem::path& path);

}  // namespace ck::testing
