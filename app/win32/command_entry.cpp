#include "app/win32/command_entry.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/literals.h"
#include "app/win32/single_copy.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/windows/system_library.h"

namespace ck {
namespace {

std::string utf8_of(const std::wstring& wide) {
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// A GUI program has no console of its own: the handles it was given when
// its output is redirected, else the console of the program that started it
// (a command prompt), else nowhere.
HANDLE output_handle(DWORD which) {
  HANDLE given = ::GetStdHandle(which);
  if (given && given != INVALID_HANDLE_VALUE) return given;
  static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (!attached) return nullptr;
  static HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

// UTF-16 to a console, UTF-8 to a file or a pipe.
void write_wide(DWORD which, const std::wstring& wide) {
  HANDLE h = output_handle(which);
  if (!h) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(h, &mode)) {
    ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string utf8 = utf8_of(wide);
  ::WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void write_ascii(DWORD which, const std::string& text) {
  std::wstring wide;
  for (char c : text) {
    if (c == '\n') wide += L'\r';
    wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  write_wide(which, wide);
}

// GBK texts, converted with code page 936 named explicitly.
void write_gbk(DWORD which, std::string_view gbk) {
  const std::u16string wide = platform::ansi_to_wide(gbk);
  write_wide(which, std::wstring(wide.begin(), wide.end()));
}

int check_in_now() {
  const auto err = [](std::string_view line) {
    write_gbk(STD_ERROR_HANDLE, line);
    write_ascii(STD_ERROR_HANDLE, "\n");
  };
  SingleCopy single_copy(platform::program_folder().wstring());
  if (!single_copy.claim(false)) {
    err(literals::copy_running());
    return kExitCouldNotRun;
  }
  HeadlessRun run([](std::string_view line) { write_gbk(STD_OUTPUT_HANDLE, line); }, err);
  return run.run();
}

// Whether anything follows the program's name on the command line: the
// name runs to the next quote when it starts with one, else to the first
// space or tab. Only what follows needs splitting.
bool has_arguments(const wchar_t* line) {
  if (!line) return false;
  if (*line == L'"') {
    for (++line; *line && *line != L'"';) ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return *line != L'\0';
}

}  // namespace

std::optional<int> run_command_line() {
  // The usual start, from a shortcut or the autostart entry, has no
  // arguments: the window opens without loading shell32 first.
  if (!has_arguments(::GetCommandLineW())) return std::nullopt;
  int count = 0;
  // shell32 is no import of ours (the import table keeps to KnownDLLs), so
  // CommandLineToArgvW comes from the system folder by name.
  using Split = wchar_t**(WINAPI*)(const wchar_t*, int*);
  const auto split = platform::windows::system_function<Split>(platform::windows::load_system_library(L"shell32.dll"),
                                                               "CommandLineToArgvW");
  wchar_t** argv = split ? split(::GetCommandLineW(), &count) : nullptr;
  std::vector<std::string> arguments;
  for (int i = 1; argv && i < count; ++i) arguments.push_back(utf8_of(argv[i]));
  if (argv) ::LocalFree(argv);
  switch (parse_command_line(arguments)) {
    case Command::window: return std::nullopt;
    case Command::help: write_ascii(STD_OUTPUT_HANDLE, usage_text()); return 0;
    case Command::version: write_ascii(STD_OUTPUT_HANDLE, version_text()); return 0;
    case Command::check_in_now: return check_in_now();
    case Command::unknown: break;
  }
  std::string given;
  for (const std::string& a : arguments) given += " " + a;
  // The arguments may hold any character: UTF-8 back to UTF-16 for the console.
  const std::u16string wide = platform::utf8_to_wide("vipcheckin: cannot take the arguments" + given + "\n\n");
  std::wstring message;
  for (char16_t c : wide) {
    if (c == u'\n') message += L'\r';
    message += static_cast<wchar_t>(c);
  }
  write_wide(STD_ERROR_HANDLE, message);
  write_ascii(STD_ERROR_HANDLE, usage_text());
  return kExitCouldNotRun;
}

}  // namespace ck
