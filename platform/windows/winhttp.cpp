// The WinHttp API on Windows: each call goes to Winhttp.dll unchanged, with
// our UTF-16 strings handed over as the platform's wide strings. Around the
// calls this layer keeps what the tests read: the open-handle count, the
// thread's last reason, and the failure seam.
//
// Winhttp.dll is not one of the system's KnownDLLs. Imported, it would be
// looked for in the program's folder before anywhere else, before WinMain
// runs, and a winhttp.dll left there (the program may sit in a downloads
// folder) would run inside the program with the account's cookie in reach.
// So it is loaded on first use from the system folder alone, and its
// functions are taken by name.
#include "platform/winhttp.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/ascii.h"
#include "platform/seams/winhttp_seam.h"
#include "platform/windows/dispatch.h"
#include "platform/windows/system_library.h"

namespace ck::platform {
namespace {

using windows::units;
using windows::wide;

thread_local DWORD t_last_error = 0;
std::atomic<int> g_open_handles{0};

// The functions of Winhttp.dll that the calls below use.
#define CK_WINHTTP_FUNCTIONS(X) \
  X(WinHttpCheckPlatform)       \
  X(WinHttpCrackUrl)            \
  X(WinHttpOpen)                \
  X(WinHttpSetTimeouts)         \
  X(WinHttpConnect)             \
  X(WinHttpOpenRequest)         \
  X(WinHttpSetCredentials)      \
  X(WinHttpSetOption)           \
  X(WinHttpAddRequestHeaders)   \
  X(WinHttpSendRequest)         \
  X(WinHttpReceiveResponse)     \
  X(WinHttpQueryDataAvailable)  \
  X(WinHttpReadData)            \
  X(WinHttpQueryHeaders)        \
  X(WinHttpCloseHandle)         \
  X(WinHttpSetStatusCallback)

struct Api {
  DWORD load_error = 0;  // why Winhttp.dll or one of its functions is missing
#define CK_FIELD(name) decltype(&::name) name = nullptr;
  CK_WINHTTP_FUNCTIONS(CK_FIELD)
#undef CK_FIELD
};

Api load() {
  Api api;
  const HMODULE module = windows::load_system_library(L"winhttp.dll");
  if (!module) {
    api.load_error = ::GetLastError();
    return api;
  }
#define CK_TAKE(name) \
  if (!(api.name = windows::system_function<decltype(api.name)>(module, #name))) api.load_error = ERROR_PROC_NOT_FOUND;
  CK_WINHTTP_FUNCTIONS(CK_TAKE)
#undef CK_TAKE
  return api;
}

// Winhttp.dll's functions, loaded once and kept; null when it cannot be
// loaded, with the reason left as the thread's last.
const Api* api() {
  static const Api loaded = load();
  if (loaded.load_error == 0) return &loaded;
  t_last_error = loaded.load_error;
  return nullptr;
}

::HINTERNET native(HINTERNET h) { return reinterpret_cast<::HINTERNET>(h); }

bool done(BOOL ok) {
  if (!ok) t_last_error = ::GetLastError();
  return ok != FALSE;
}

HINTERNET counted(::HINTERNET h) {
  if (!h) {
    t_last_error = ::GetLastError();
    return nullptr;
  }
  ++g_open_handles;
  return reinterpret_cast<HINTERNET>(h);
}

// A call a test makes fail fails as the real one would, without effect.
bool injected(WinHttpCall call) {
  if (!winhttp_should_fail(call)) return false;
  t_last_error = ERROR_WINHTTP_INTERNAL_ERROR;
  return true;
}

}  // namespace

bool WinHttpCheckPlatform() {
  if (injected(WinHttpCall::CheckPlatform)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpCheckPlatform());
}

bool WinHttpCrackUrl(const char16_t* url, DWORD url_length, DWORD flags, URL_COMPONENTS* components) {
  if (injected(WinHttpCall::CrackUrl)) return false;
  const Api* a = api();
  if (!a) return false;
  if (!components) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return false;
  }
  // Our record has the same fields as the platform's; copy them across
  // rather than rely on the two layouts being one.
  URL_COMPONENTS& c = *components;
  ::URL_COMPONENTS n{};
  n.dwStructSize = sizeof n;
  n.lpszScheme = wide(c.lpszScheme);
  n.dwSchemeLength = c.dwSchemeLength;
  n.lpszHostName = wide(c.lpszHostName);
  n.dwHostNameLength = c.dwHostNameLength;
  n.lpszUserName = wide(c.lpszUserName);
  n.dwUserNameLength = c.dwUserNameLength;
  n.lpszPassword = wide(c.lpszPassword);
  n.dwPasswordLength = c.dwPasswordLength;
  n.lpszUrlPath = wide(c.lpszUrlPath);
  n.dwUrlPathLength = c.dwUrlPathLength;
  n.lpszExtraInfo = wide(c.lpszExtraInfo);
  n.dwExtraInfoLength = c.dwExtraInfoLength;
  if (!done(a->WinHttpCrackUrl(wide(url), url_length, flags, &n))) return false;
  c.lpszScheme = units(n.lpszScheme);
  c.dwSchemeLength = n.dwSchemeLength;
  c.nScheme = static_cast<int>(n.nScheme);
  c.lpszHostName = units(n.lpszHostName);
  c.dwHostNameLength = n.dwHostNameLength;
  c.nPort = n.nPort;
  c.lpszUserName = units(n.lpszUserName);
  c.dwUserNameLength = n.dwUserNameLength;
  c.lpszPassword = units(n.lpszPassword);
  c.dwPasswordLength = n.dwPasswordLength;
  c.lpszUrlPath = units(n.lpszUrlPath);
  c.dwUrlPathLength = n.dwUrlPathLength;
  c.lpszExtraInfo = units(n.lpszExtraInfo);
  c.dwExtraInfoLength = n.dwExtraInfoLength;
  return true;
}

HINTERNET WinHttpOpen(const char16_t* user_agent, DWORD access_type, const char16_t* proxy_name,
                      const char16_t* proxy_bypass, DWORD flags) {
  if (injected(WinHttpCall::Open)) return nullptr;
  const Api* a = api();
  if (!a) return nullptr;
  return counted(a->WinHttpOpen(wide(user_agent), access_type, wide(proxy_name), wide(proxy_bypass), flags));
}

bool WinHttpSetTimeouts(HINTERNET handle, int resolve_ms, int connect_ms, int send_ms, int receive_ms) {
  if (injected(WinHttpCall::SetTimeouts)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpSetTimeouts(native(handle), resolve_ms, connect_ms, send_ms, receive_ms));
}

HINTERNET WinHttpConnect(HINTERNET session, const char16_t* server_name, INTERNET_PORT port, DWORD reserved) {
  if (injected(WinHttpCall::Connect)) return nullptr;
  const Api* a = api();
  if (!a) return nullptr;
  return counted(a->WinHttpConnect(native(session), wide(server_name), port, reserved));
}

HINTERNET WinHttpOpenRequest(HINTERNET connect, const char16_t* verb, const char16_t* object_name,
                             const char16_t* version, const char16_t* referrer, const char16_t* const* accept_types,
                             DWORD flags) {
  if (injected(WinHttpCall::OpenRequest)) return nullptr;
  const Api* a = api();
  if (!a) return nullptr;
  return counted(a->WinHttpOpenRequest(native(connect), wide(verb), wide(object_name), wide(version), wide(referrer),
                                       const_cast<LPCWSTR*>(reinterpret_cast<const wchar_t* const*>(accept_types)),
                                       flags));
}

bool WinHttpSetCredentials(HINTERNET request, DWORD auth_targets, DWORD auth_scheme, const char16_t* user_name,
                           const char16_t* password, void* auth_params) {
  if (injected(WinHttpCall::SetCredentials)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpSetCredentials(native(request), auth_targets, auth_scheme, wide(user_name), wide(password),
                                       auth_params));
}

bool WinHttpSetOption(HINTERNET handle, DWORD option, const void* buffer, DWORD buffer_length) {
  if (injected(WinHttpCall::SetOption)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpSetOption(native(handle), option, const_cast<void*>(buffer), buffer_length));
}

bool WinHttpAddRequestHeaders(HINTERNET request, const char16_t* headers, DWORD length, DWORD modifiers) {
  if (injected(WinHttpCall::AddRequestHeaders)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpAddRequestHeaders(native(request), wide(headers), length, modifiers));
}

bool WinHttpSendRequest(HINTERNET request, const char16_t* headers, DWORD headers_length, const void* optional,
                        DWORD optional_length, DWORD total_length, std::uintptr_t context) {
  if (injected(WinHttpCall::SendRequest)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpSendRequest(native(request), wide(headers), headers_length, const_cast<void*>(optional),
                                    optional_length, total_length, context));
}

bool WinHttpReceiveResponse(HINTERNET request, void* reserved) {
  if (injected(WinHttpCall::ReceiveResponse)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpReceiveResponse(native(request), reserved));
}

bool WinHttpQueryDataAvailable(HINTERNET request, DWORD* bytes_available) {
  if (injected(WinHttpCall::QueryDataAvailable)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpQueryDataAvailable(native(request), reinterpret_cast<LPDWORD>(bytes_available)));
}

bool WinHttpReadData(HINTERNET request, void* buffer, DWORD bytes_to_read, DWORD* bytes_read) {
  if (injected(WinHttpCall::ReadData)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpReadData(native(request), buffer, bytes_to_read, reinterpret_cast<LPDWORD>(bytes_read)));
}

bool WinHttpQueryHeaders(HINTERNET request, DWORD info_level, const char16_t* name, void* buffer, DWORD* buffer_length,
                         DWORD* index) {
  if (injected(WinHttpCall::QueryHeaders)) return false;
  const Api* a = api();
  if (!a) return false;
  return done(a->WinHttpQueryHeaders(native(request), info_level, wide(name), buffer,
                                     reinterpret_cast<LPDWORD>(buffer_length), reinterpret_cast<LPDWORD>(index)));
}

bool WinHttpCloseHandle(HINTERNET handle) {
  const Api* a = api();
  if (!a) return false;
  if (!done(a->WinHttpCloseHandle(native(handle)))) return false;
  --g_open_handles;
  return true;
}

DWORD winhttp_last_error() { return t_last_error; }

int winhttp_open_handles() { return g_open_handles.load(); }

// Keeps a request's Cookie lines to the host it was opened for. WinHttp
// carries the headers a caller added across redirects, to any host; its
// documentation advises a redirect callback that corrects them, which this
// is: on a redirect to another host it removes every Cookie line.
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
  const Api* a = api();
  if (!a) return;
  ::URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<::DWORD>(-1);
  const auto* target = static_cast<const wchar_t*>(info);
  // A target that cannot be read counts as another host.
  if (target && a->WinHttpCrackUrl(target, 0, 0, &parts) &&
      equals_ignoring_ascii_case(std::u16string_view(units(parts.lpszHostName), parts.dwHostNameLength), host))
    return;
  // REPLACE with an empty value removes one line of that name per call.
  for (int i = 0; i < 16; ++i)
    if (!a->WinHttpAddRequestHeaders(request, L"Cookie:", static_cast<::DWORD>(-1), WINHTTP_ADDREQ_FLAG_REPLACE)) break;
}

}  // namespace

bool winhttp_keep_cookies_to_host(HINTERNET request, const char16_t* host) {
  if (winhttp_should_fail(WinHttpCall::KeepCookiesToHost)) return false;
  auto* native = reinterpret_cast<::HINTERNET>(request);
  {
    std::lock_guard lock(g_mutex);
    g_hosts[native] = host ? host : u"";
  }
  const Api* a = api();
  if (!a) return false;
  return a->WinHttpSetStatusCallback(native, on_status, WINHTTP_CALLBACK_FLAG_REDIRECT, 0) !=
         WINHTTP_INVALID_STATUS_CALLBACK;
}

}  // namespace ck::platform
