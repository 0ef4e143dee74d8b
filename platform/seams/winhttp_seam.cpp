/*
 * Keeps a list with one entry per live scope, each counting down the calls it still lets through;
 * winhttp_should_fail walks every entry for the named call.
 */
#include "platform/seams/winhttp_seam.h"

#include <algorithm>
#include <vector>

namespace ck::platform {
namespace {

struct InjectedFailure {
  const ScopedWinHttpFailure* scope;
  WinHttpCall call;
  // Calls still allowed before this entry fails; once it reaches 0 every later call fails.
  int passes_left;
};

std::vector<InjectedFailure>& injected_failures() {
  static std::vector<InjectedFailure> list;
  return list;
}

}  // namespace

bool winhttp_should_fail(WinHttpCall call) {
  bool failing = false;
  // Every matching entry is visited even after one says fail, so each nested scope counts the
  // call; with successes 2, calls 1 and 2 pass and call 3 fails.
  for (auto& f : injected_failures()) {
    if (f.call != call) continue;
    if (f.passes_left > 0)
      --f.passes_left;
    else
      failing = true;
  }
  return failing;
}

ScopedWinHttpFailure::ScopedWinHttpFailure(WinHttpCall call, int successes) : call_(call), successes_(successes) {
  injected_failures().push_back({this, call_, successes_});
}

ScopedWinHttpFailure::~ScopedWinHttpFailure() {
  auto& list = injected_failures();
  // Removal goes by scope address, so two scopes on the same call each take away only their own
  // entry.
  std::erase_if(list, [this](const InjectedFailure& f) { return f.scope == this; });
}

}  // namespace ck::platform
