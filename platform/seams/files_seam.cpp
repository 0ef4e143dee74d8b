/*
 * Keeps a stack of program-directory scopes linked through previous_, with g_scope on the
 * innermost; program_directory_override hands out that scope's folder.
 */
#include "platform/seams/files_seam.h"

#include "platform/files.h"

namespace ck::platform {
namespace {

ScopedProgramDirectory* g_scope = nullptr;

}  // namespace

const ScopedProgramDirectory::Folder* program_directory_override() { return g_scope ? &g_scope->folder_ : nullptr; }

ScopedProgramDirectory::ScopedProgramDirectory(Text directory)
    : folder_{std::nullopt, std::move(directory)}, previous_(g_scope) {
  g_scope = this;
}

ScopedProgramDirectory::ScopedProgramDirectory(const std::filesystem::path& directory)
    : folder_{directory, path_text(directory)}, previous_(g_scope) {
  while (!folder_.text.empty() && folder_.text.back() == '\\') folder_.text.pop_back();
  g_scope = this;
}

// Restores the outer scope, so scopes must end in the reverse order of their creation.
ScopedProgramDirectory::~ScopedProgramDirectory() { g_scope = previous_; }

}  // namespace ck::platform
