/*
 * Test helpers shared across platforms: a temporary folder that removes itself, hex dumps for
 * failure messages, whole-file reading and writing, running a Python reference script, and probes
 * for Wine, the ANSI code page and peak memory. On Linux, run_python works inside a TempDir with
 * the file helpers. Under Wine it works in a folder below Z:\tmp, which both sides can name, and
 * waits for a marker file.
 */
#include "tests/support/support.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/codepage.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ck::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so the loop tries another random
  // name.
  for (;;) {
    path_ = base / ("ck-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; anything that cannot be removed
  // stays behind.
  std::filesystem::remove_all(path_, ec);
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Each byte becomes two upper-case digits, with a space only between bytes: 48 65 gives "48 65".
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hex(const Bytes& bytes) {
  return hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string hex16(std::u16string_view units) {
  std::string out;
  char buf[8];
  for (char16_t u : units) {
    // buf holds a space, four digits and the terminator. Units 0x61 and 0x7B7E give "0061 7B7E".
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

Text gbk(std::string_view utf8) { return platform::gbk_literal(utf8); }

std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string run_python(const std::string& script, const std::string& input) {
#ifdef _WIN32
  // Wine's drive Z: is the Unix root: a folder below it has a name on both
  // sides. On Windows itself there is no such folder, and no reference.
  const std::filesystem::path unix_tmp = L"Z:\\tmp";
  std::error_code ec;
  // Without Z:\tmp, the empty result tells the caller to skip.
  if (!std::filesystem::is_directory(unix_tmp, ec)) return {};
  const std::string name = "ck-py-" + std::to_string(std::random_device{}());
  const std::filesystem::path dir = unix_tmp / name;
  if (!std::filesystem::create_directory(dir, ec)) return {};
  // "start /unix" does not wait for a Unix program, so the script leaves a
  // mark when it is done.
  write_whole_file(dir / "ref.py", script + "\nimport sys\nopen(sys.argv[1] + '.done', 'w').close()\n");
  write_whole_file(dir / "in", input);
  const std::string unix_dir = "/tmp/" + name + "/";
  const std::string cmd = "start /unix /usr/bin/python3 " + unix_dir + "ref.py " + unix_dir + "out " + unix_dir + "in";
  std::string out;
  if (std::system(cmd.c_str()) == 0) {
    // Polls at most 1200 times at 100 ms, about two minutes.
    for (int waited = 0; waited < 1200 && !std::filesystem::exists(dir / "out.done"); ++waited) ::Sleep(100);
    // The output is read only when the marker exists; otherwise the result stays empty.
    if (std::filesystem::exists(dir / "out.done")) out = read_whole_file(dir / "out");
  }
  std::filesystem::remove_all(dir, ec);
  return out;
#else
  TempDir dir;
  write_whole_file(dir.path() / "ref.py", script);
  write_whole_file(dir.path() / "in", input);
  const std::string cmd = "python3 '" + (dir.path() / "ref.py").string() + "' '" + (dir.path() / "out").string() +
                          "' '" + (dir.path() / "in").string() + "'";
  // A nonzero exit gives an empty result. In both cases TempDir removes the folder on return.
  if (std::system(cmd.c_str()) != 0) return {};
  return read_whole_file(dir.path() / "out");
#endif
}

bool under_wine() {
#ifdef _WIN32
  // Wine's ntdll exports its version; Windows' does not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // GetModuleHandleW returns null if ntdll is not loaded, and then the result is false.
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

unsigned ansi_code_page() {
#ifdef _WIN32
  return GetACP();
#else
  return 0;
#endif
}

std::size_t peak_resident_bytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  // A failed query gives 0, as the header promises.
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;  // "... kB"
  return 0;
#endif
}

}  // namespace ck::testing
