/*
 * Keeps a function-local list of ProgIDs whose creation must fail; each scope adds its ID when
 * built and removes one equal entry when destroyed, and the query matches ignoring ASCII case.
 */
#include "platform/seams/com_seam.h"

#include <algorithm>
#include <vector>

#include "platform/ascii.h"

namespace ck::platform {
namespace {

std::vector<std::string>& failures() {
  static std::vector<std::string> list;
  return list;
}

}  // namespace

ScopedCreationFailure::ScopedCreationFailure(std::string prog_id) : prog_id_(std::move(prog_id)) {
  failures().push_back(prog_id_);
}

ScopedCreationFailure::~ScopedCreationFailure() {
  auto& list = failures();
  // Only the first exactly equal entry is erased, so with two scopes on the same ProgID creation
  // keeps failing until both have ended.
  if (auto it = std::find(list.begin(), list.end(), prog_id_); it != list.end()) list.erase(it);
}

bool creation_failure_injected(std::string_view prog_id) {
  const auto& list = failures();
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& failing) { return equals_ignoring_ascii_case(failing, prog_id); });
}

}  // namespace ck::platform
