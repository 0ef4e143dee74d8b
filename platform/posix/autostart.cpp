// Starting with the session on Linux: an XDG autostart desktop entry,
// $XDG_CONFIG_HOME/autostart/<name>.desktop (~/.config/autostart when the
// variable is unset or relative). Its Exec line names the program by its
// absolute path, quoted and escaped as desktop entries want; the entry is
// written whole (a temporary file renamed over it). The folder's name for
// the hash is its absolute, canonical UTF-8 path.
#include "platform/autostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/autostart_name.h"

namespace ck::platform {

namespace {

namespace fs = std::filesystem;

fs::path absolute_program(const fs::path& program) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(program, ec), ec);
  return ec ? program : p;
}

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart; a relative
// XDG_CONFIG_HOME is ignored, as the XDG base directory rules say.
fs::path autostart_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config && fs::path(config).is_absolute()) return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".config" / "autostart";
}

fs::path entry_file(const fs::path& program) {
  return autostart_folder() / (autostart_entry_name(program) + ".desktop");
}

// The Exec line naming `program` as one quoted argument: inside the quotes
// ", `, $ and \ take a backslash, then the value's own escape doubles every
// backslash, and % becomes %%.
std::string exec_line(const fs::path& program) {
  std::string quoted;
  for (char c : absolute_program(program).string()) {
    switch (c) {
      case '\\':  // \\ inside the quotes, each backslash doubled again
        quoted += "\\\\\\\\";
        break;
      case '"':
      case '`':
      case '$':  // \c inside the quotes, the backslash doubled again
        quoted += "\\\\";
        quoted += c;
        break;
      case '%': quoted += "%%"; break;
      default: quoted += c;
    }
  }
  return "Exec=\"" + quoted + "\"";
}

std::string entry_text(const fs::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=vipcheckin\n"
         "Comment=Daily membership check-in, started with the session\n" +
         exec_line(program) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

fs::path running_program() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

std::string autostart_entry_name(const fs::path& program) {
  return autostart_name_of_key(absolute_program(program).parent_path().string());
}

bool autostart_is_on(const fs::path& program) {
  std::ifstream in(entry_file(program), std::ios::binary);
  if (!in) return false;
  const std::string wanted = exec_line(program);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Exec=", 0) == 0) return line == wanted;
  }
  return false;
}

bool set_autostart(const fs::path& program, bool on) {
  const fs::path file = entry_file(program);
  std::error_code ec;
  if (!on) {
    fs::remove(file, ec);
    return !ec;
  }
  fs::create_directories(file.parent_path(), ec);
  if (ec) return false;
  // Whole or not at all: a temporary file beside it, renamed over it.
  fs::path temporary = file;
  temporary += ".tmp";
  const std::string text = entry_text(program);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = (::fsync(fd) == 0) && ok;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) fs::remove(temporary, ec);
  return ok;
}

}  // namespace ck::platform
