// COM on Linux, where there is none to call: the per-thread initialisation
// count alone, and the count of live objects, so that the layers above pair
// their calls as on Windows and the tests can check both. The objects
// themselves are ours (the request object, the regular-expression class,
// the byte stream).
#include "platform/com.h"

#include "platform/seams/com_seam.h"

namespace ck::platform {
namespace {

// Per thread, as COM initialisation is.
thread_local int g_com_depth = 0;
int g_live_objects = 0;

}  // namespace

long CoInitialize(void*) { return g_com_depth++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // An unpaired call is a caller's bug; keep the count from going negative so
  // the test that checks the balance reports it as a mismatch, not a crash.
  if (g_com_depth > 0) --g_com_depth;
}

int com_init_depth() { return g_com_depth; }

ComObject::ComObject() { ++g_live_objects; }
ComObject::~ComObject() { --g_live_objects; }
int ComObject::live_count() { return g_live_objects; }

bool creation_allowed(std::string_view prog_id) { return g_com_depth > 0 && !creation_failure_injected(prog_id); }

}  // namespace ck::platform
