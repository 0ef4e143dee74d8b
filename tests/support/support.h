// Small helpers every test folder shares.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace ck::testing {

// A fresh folder under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// "48 65 6C" style dump, for failure messages (never raw GBK on a terminal).
std::string hex(std::string_view bytes);
std::string hex(const Bytes& bytes);
// "0061 7B7E" style dump of UTF-16 units.
std::string hex16(std::u16string_view units);

// GBK Text for a UTF-8 literal written in a test.
Text gbk(std::string_view utf8);

// True in a Windows test program running under Wine. Only for cases that
// Wine cannot run (each names the reason), never to change an expectation.
bool under_wine();

// True under Wine while its own "VBScript.RegExp" answers (not switched off),
// whose global Execute never returns once it meets an empty match.
bool wine_regexp_class();

// The Windows ANSI code page the program runs under (Wine takes it from the
// locale it is started in); 0 elsewhere.
unsigned ansi_code_page();

std::string read_whole_file(const std::filesystem::path& path);

// The most memory this process has held resident so far, in bytes (Linux:
// VmHWM of /proc/self/status; Windows: the peak working set); 0 when it
// cannot be read.
std::size_t peak_resident_bytes();

// Runs a Python 3 script, the reference for the conversion tables, and
// returns what it wrote to the file named by its first argument; its second
// argument names a file holding `input`. Empty when no Python can be run (the
// caller skips). Under Wine the Linux python3 runs through "start /unix", in
// a folder under Z:\tmp that both sides can name.
std::string run_python(const std::string& script, const std::string& input = "");
void write_whole_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ck::testing
