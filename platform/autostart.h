// Starting the program with the user's session, one entry per program folder
// in the user's own list of programs to start (where each build keeps it:
// the top of posix/autostart.cpp and windows/autostart.cpp). Nothing
// system-wide, nothing that needs elevation.
//
// Every folder has an entry name of its own (a hash of the folder's full
// path), so copies in two folders, one per account, never share an entry.
// GUI thread only.
#pragma once

#include <filesystem>
#include <string>

namespace ck::platform {

// posix/autostart.cpp, windows/autostart.cpp

// The running program's executable, absolute.
std::filesystem::path running_program();

// "vipcheckin-" and 16 hex digits of a hash of `program`'s folder: the Run
// value's name on Windows, the desktop entry's file name (before
// ".desktop") on Linux. Every spelling of one folder gives the same name
// (on Windows, whatever the letter case: its paths ignore case).
std::string autostart_entry_name(const std::filesystem::path& program);

// True when the folder's entry exists and starts exactly `program` at the
// path it has now. An entry left from before the folder (or the program)
// was moved or renamed names another path and does not count.
bool autostart_is_on(const std::filesystem::path& program);

// Writes the folder's entry, naming `program` by its absolute path, or
// removes it. False when the change could not be made.
bool set_autostart(const std::filesystem::path& program, bool on);

}  // namespace ck::platform
