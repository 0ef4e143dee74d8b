// What the portable path code (files.cpp) asks of each platform's files
// layer: the plain mapping between GBK path texts and native paths, and the
// executable's folder. Internal to the platform library.
// posix/files.cpp, windows/files.cpp
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/types.h"

namespace ck::platform::native {

// The native path a path text names, without regard to the program's folder;
// "\" (and "/") separate names.
std::filesystem::path plain_path(std::string_view path_text);

// The GBK text of a native path, with "?" for what GBK cannot spell;
// separators as the platform writes them.
Text plain_text(const std::filesystem::path& path);

// The folder the running executable lies in; empty when it cannot be told.
std::filesystem::path executable_folder();

}  // namespace ck::platform::native
