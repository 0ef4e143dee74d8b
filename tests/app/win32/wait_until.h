// Polling for what another process does (a window shown, a file written).
#pragma once

#include <windows.h>

namespace ck::testing {

// True once `done()` holds, false when `ms` milliseconds pass first.
template <class Done>
bool wait_until(DWORD ms, Done done) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  while (!done()) {
    if (::GetTickCount64() > end) return false;
    ::Sleep(50);
  }
  return true;
}

}  // namespace ck::testing
