// Test seam of platform/files.h: the program's directory as a test sets it.
#pragma once

#include <filesystem>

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
    std::filesystem::path native;
    Text text;
  };

 private:
  Folder folder_;
  const Folder* previous_;
};

}  // namespace ck::platform
