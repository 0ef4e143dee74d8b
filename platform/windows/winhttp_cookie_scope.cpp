// Keeps a request's Cookie lines to the host it was opened for. WinHttp
// carries the headers a caller added across redirects, to any host; its
// documentation advises a redirect callback that corrects them, which this
// is: on a redirect to another host it removes every Cookie line.
#include "platform/winhttp.h"

#include <windows.h>
#include <winhttp.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/ascii.h"
#include "platform/winhttp_seam.h"

namespace ck::platform {
namespace {

// The host each guarded request was opened for. An entry is written anew
// whenever a request is guarded, so a handle value the system hands out
// again never meets an old host. The callback may come on a thread of the
// system's, hence the lock.
std::mutex g_mutex;
std::map<::HINTERNET, std::u16string> g_hosts;

void CALLBACK on_status(::HINTERNET request, ::DWORD_PTR, ::DWORD status, ::LPVOID info, ::DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_REDIRECT) return;
  std::u16string host;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_hosts.find(request);
    if (it == g_hosts.end()) return;
    host = it->second;
  }
  ::URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<::DWORD>(-1);
  const auto* target = static_cast<const wchar_t*>(info);
  // A target that cannot be read counts as another host.
  if (target && ::WinHttpCrackUrl(target, 0, 0, &parts) &&
      equals_ignoring_ascii_case(
          std::u16string_view(reinterpret_cast<const char16_t*>(parts.lpszHostName), parts.dwHostNameLength), host))
    return;
  // REPLACE with an empty value removes one line of that name per call.
  for (int i = 0; i < 16; ++i)
    if (!::WinHttpAddRequestHeaders(request, L"Cookie:", static_cast<::DWORD>(-1), WINHTTP_ADDREQ_FLAG_REPLACE)) break;
}

}  // namespace

bool winhttp_keep_cookies_to_host(HINTERNET request, const char16_t* host) {
  if (winhttp_should_fail(WinHttpCall::KeepCookiesToHost)) return false;
  auto* native = reinterpret_cast<::HINTERNET>(request);
  {
    std::lock_guard lock(g_mutex);
    g_hosts[native] = host ? host : u"";
  }
  return ::WinHttpSetStatusCallback(native, on_status, WINHTTP_CALLBACK_FLAG_REDIRECT, 0) !=
         WINHTTP_INVALID_STATUS_CALLBACK;
}

}  // namespace ck::platform
