// Test seam of platform/files.h: the program's directory as a test sets it.
//
// Every files implementation asks program_directory_override() first and
// answers for that folder when there is one.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/types.h"

namespace ck::platform {

// While alive, program_directory() answers for `directory` instead of the
// executable's folder. Scopes nest. GUI thread only, like the rest.
class ScopedProgramDirectory {
 public:
  // A folder given as a GBK path text.
  explicit ScopedProgramDirectory(Text directory);
  explicit ScopedProgramDirectory(const char* directory) : ScopedProgramDirectory(Text(directory)) {}
  // A folder given natively; its name need not be one GBK can spell.
  explicit ScopedProgramDirectory(const std::filesystem::path& directory);
  ~ScopedProgramDirectory();
  ScopedProgramDirectory(const ScopedProgramDirectory&) = delete;
  ScopedProgramDirectory& operator=(const ScopedProgramDirectory&) = delete;

  struct Folder {
    std::optional<std::filesystem::path> native;  // none: the plain mapping of `text`
    Text text;                                    // without a trailing backslash
  };

 private:
  friend const Folder* program_directory_override();
  Folder folder_;
  ScopedProgramDirectory* previous_;
};

// The innermost scope's folder; nullptr when no scope is alive.
const ScopedProgramDirectory::Folder* program_directory_override();

}  // namespace ck::platform
