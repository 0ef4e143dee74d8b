// The live handles of the Linux WinHttp layer, kept in a set so that a
// closed or foreign handle is told apart from a live one (winhttp_handles.h).
#include "platform/posix/winhttp_handles.h"

#include <unordered_set>

namespace ck::platform::detail {
namespace {

std::unordered_set<WinHttpHandle*>& live_handles() {
  static std::unordered_set<WinHttpHandle*> set;
  return set;
}

}  // namespace

HINTERNET hand_out(std::unique_ptr<WinHttpHandle> handle) {
  live_handles().insert(handle.get());
  return handle.release();
}

WinHttpHandle* live_handle(HINTERNET handle) { return handle && live_handles().count(handle) ? handle : nullptr; }

bool close_handle(HINTERNET handle) {
  if (!handle || live_handles().erase(handle) == 0) return false;
  delete handle;
  return true;
}

int live_handle_count() { return static_cast<int>(live_handles().size()); }

}  // namespace ck::platform::detail
