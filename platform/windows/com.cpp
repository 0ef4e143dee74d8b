// COM on Windows: the real CoInitialize/CoUninitialize, with the per-thread
// count the tests read kept beside them.
#include "platform/com.h"

#include <objbase.h>

#include <atomic>
#include <vector>

#include "platform/seams/com_seam.h"

namespace ck::platform {
namespace {

thread_local int t_com_depth = 0;
// Whether each CoInitialize of this thread succeeded, innermost last: only a
// successful one may be paired with the platform's CoUninitialize.
thread_local std::vector<bool> t_initialised;
std::atomic<int> g_live_objects{0};

}  // namespace

long CoInitialize(void*) {
  const HRESULT hr = ::CoInitialize(nullptr);
  t_initialised.push_back(SUCCEEDED(hr));
  ++t_com_depth;
  return hr;
}

void CoUninitialize() {
  // An unpaired call is a caller's bug; it must not take away an
  // initialisation that someone else on the thread still relies on.
  if (t_com_depth <= 0) return;
  --t_com_depth;
  const bool paired = t_initialised.back();
  t_initialised.pop_back();
  if (paired) ::CoUninitialize();
}

int com_init_depth() { return t_com_depth; }

ComObject::ComObject() { ++g_live_objects; }
ComObject::~ComObject() { --g_live_objects; }
int ComObject::live_count() { return g_live_objects.load(); }

bool creation_allowed(std::string_view prog_id) { return t_com_depth > 0 && !creation_failure_injected(prog_id); }

}  // namespace ck::platform
