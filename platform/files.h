// Files as the program names them: GBK paths joined with "\".
//
// The layers above build paths the Windows way (the program's directory, a
// backslash, a file name, all GBK). This layer maps such a path onto the file
// system: "\" (and "/") separate the names, and each name is the file
// system's spelling of the GBK text, so one GBK name is one file whatever the
// machine's own code page.
//
// The program's own folder may have a name GBK cannot spell (or one holding a
// backslash). Its text then stands for the folder itself: a path text that
// begins with program_directory() and a "\" (or is exactly it) maps into the
// folder's native path, so files beside the program are found whatever the
// folder is called. Where GBK can spell a folder, its text is the plain one.
//
// Where the builds differ (a file another program holds open, a read-only
// file, links): docs/windows-platform.md. Everything runs on the GUI thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace ck::platform {

// files.cpp, both builds (over each build's plain mapping)
// The file-system path of a GBK path text.
std::filesystem::path native_path(std::string_view path_text);
// The GBK path text of a file-system path ("/" becomes "\"). A character GBK
// cannot hold becomes "?".
Text path_text(const std::filesystem::path& path);

// The directory of the program's executable as a GBK path text, without a
// trailing backslash (a test may set it: platform/seams/files_seam.h).
Text program_directory();
// The same folder as the file system names it; empty when it cannot be told
// (never a stand-in such as the current directory).
std::filesystem::path program_folder();

// files.cpp, both builds
// The whole file; a missing or unreadable file reads as empty.
Bytes read_whole_file(std::string_view path_text);

// posix/files.cpp, windows/files.cpp: everything below
// The whole file, telling the two apart: empty bytes when the file does not
// exist, nullopt when it exists but cannot be read (so a caller about to
// rewrite it does not mistake it for an empty one).
std::optional<Bytes> read_file_or_missing(std::string_view path_text);

enum class FileAccess {
  shared,      // a new file gets the access the system gives new files there; a replaced one keeps its own
  owner_only,  // the file ends up readable and writable by the user running the program only
};

// Replaces the file with `bytes` atomically: the bytes go to a temporary file
// in the same folder, which is flushed to disk and renamed over the target,
// so a crash leaves either the old file or the new one, never a cut one.
// When the path is a symbolic link, the file it leads to is the target (the
// temporary file goes beside it), so the link stays a link. A file that may
// not be written (read-only) is not replaced. On Windows a file that another
// program holds open (a sync client, a virus scanner) is tried again for
// about a second; on Linux the holder keeps the old contents and the name
// gets the new.
// Returns false (and leaves the old file as it was) on any failure.
bool write_whole_file(std::string_view path_text, const Bytes& bytes, FileAccess access = FileAccess::shared);

// Appends `bytes` at the end of the file, creating it when missing.
bool append_to_file(std::string_view path_text, const Bytes& bytes);

}  // namespace ck::platform
