// The request object on Windows: the system's "WinHttp.WinHttpRequest.5.1",
// driven through its automation interface. Every call maps to one member of
// the object; a failing call (an HRESULT error) returns false or an empty
// value, as the interface promises.
#include "platform/winhttp_request.h"

#include <algorithm>
#include <vector>

#include "platform/windows/dispatch.h"

namespace ck::platform {

using windows::Dispatch;
using windows::Variant;

namespace {

// Wine's ntdll exports wine_get_version; Windows' does not.
bool under_wine() {
  static const bool wine = [] {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

}  // namespace

struct WinHttpRequest::State {
  Dispatch object;
  long send_error = 0;
  std::size_t max_body = 0;
  long total_ms = 0;
  bool waits = false;  // opened asynchronously, to wait for the answer with a time limit

  // Send's outcome and, opened asynchronously, the wait for the answer
  // within the time: true once the answer is in. A failure's WinHttp code
  // is kept for send_error().
  bool sent(bool ok);
  // Ends an exchange cut off at its time ceiling.
  void abort();
};

namespace {

// The WinHttp error code in a failed call's HRESULT, or 0 when it carries none.
long winhttp_code(HRESULT hr) { return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : 0; }

}  // namespace

bool WinHttpRequest::State::sent(bool ok) {
  if (ok && waits) {
    const Variant seconds = Variant::integer(total_ms / 1000 + (total_ms % 1000 != 0));
    Variant done;
    const bool called = object.call(L"WaitForResponse", {&seconds}, &done);
    if (called && done.as_bool().value_or(false)) {
      send_error = 0;
      return true;
    }
    // Asynchronous, what would have failed Send (a certificate that does not
    // check out) fails the wait; running out of time fails nothing.
    send_error = called ? 0 : winhttp_code(windows::last_failure());
    abort();
    return false;
  }
  send_error = ok ? 0 : winhttp_code(windows::last_failure());
  return ok;
}

void WinHttpRequest::State::abort() {
  object.call(L"Abort", {});
  // Windows releases an aborted object like any other. Under Wine 8,
  // releasing one whose worker still waited on a silent server crashed the
  // process (a page fault on Wine's own thread), so there it is kept for
  // the rest of the program: one small object per exchange cut off, a few
  // a day at most. Either way every later call on this request fails, as
  // after a failed Send.
  if (under_wine()) {
    static auto* const kept = new std::vector<Dispatch>;
    kept->push_back(std::move(object));
  } else {
    object = Dispatch();
  }
}

WinHttpRequest::WinHttpRequest() : state_(std::make_unique<State>()) {
  state_->object = Dispatch::create(kProgId);
  if (!state_->object) creation_failed();
}

WinHttpRequest::~WinHttpRequest() = default;

bool WinHttpRequest::set_ceilings(std::size_t max_body_bytes, long total_ms) {
  if (total_ms < 0) return false;
  state_->max_body = max_body_bytes;
  state_->total_ms = total_ms;
  return true;
}

bool WinHttpRequest::open(std::u16string_view method, std::u16string_view url, bool async) {
  // Only synchronous requests: the exchanges read the answer right after Send.
  // With a time ceiling the object works asynchronously and Send waits for
  // it (WaitForResponse), since its own timeouts bound each wait only and a
  // server sending a byte now and then would hold a synchronous Send forever.
  if (async) return false;
  const bool waits = state_->total_ms > 0;
  const Variant m = Variant::text(method), u = Variant::text(url), a = Variant::boolean(waits);
  if (!state_->object.call(L"Open", {&m, &u, &a})) return false;
  state_->waits = waits;
  return true;
}

bool WinHttpRequest::set_timeouts(long resolve_ms, long connect_ms, long send_ms, long receive_ms) {
  const Variant r = Variant::integer(resolve_ms), c = Variant::integer(connect_ms), s = Variant::integer(send_ms),
                v = Variant::integer(receive_ms);
  return state_->object.call(L"SetTimeouts", {&r, &c, &s, &v});
}

bool WinHttpRequest::set_proxy(long setting, std::u16string_view server, std::u16string_view bypass) {
  const Variant s = Variant::integer(setting);
  const Variant name = server.empty() ? Variant::missing() : Variant::text(server);
  const Variant list = bypass.empty() ? Variant::missing() : Variant::text(bypass);
  return state_->object.call(L"SetProxy", {&s, &name, &list});
}

bool WinHttpRequest::set_option(long option, long value) {
  const Variant index = Variant::integer(option);
  return state_->object.put(L"Option", Variant::integer(value), {&index});
}

std::optional<long> WinHttpRequest::option(long option) const {
  Variant v;
  const Variant index = Variant::integer(option);
  if (!state_->object.get(L"Option", &v, {&index})) return std::nullopt;
  return v.as_long();
}

bool WinHttpRequest::set_request_header(std::u16string_view name, std::u16string_view value) {
  // A line break would let the text add header lines of its own; the
  // system's object does not refuse it everywhere, so we do, with every
  // other control character.
  auto control = [](char16_t c) { return c < 0x20 || c == 0x7F; };
  if (std::any_of(name.begin(), name.end(), control) || std::any_of(value.begin(), value.end(), control)) return false;
  const Variant n = Variant::text(name), v = Variant::text(value);
  return state_->object.call(L"SetRequestHeader", {&n, &v});
}

bool WinHttpRequest::send(std::u16string_view text) {
  // An empty text sends no body at all, as Send without its argument does.
  const Variant body = text.empty() ? Variant::missing() : Variant::text(text);
  return state_->sent(state_->object.call(L"Send", {&body}));
}

bool WinHttpRequest::send(const Bytes& body) {
  const Variant bytes = body.empty() ? Variant::missing() : Variant::bytes(body);
  return state_->sent(state_->object.call(L"Send", {&bytes}));
}

long WinHttpRequest::send_error() const { return state_->send_error; }

std::optional<Bytes> WinHttpRequest::response_body() const {
  Variant v;
  if (!state_->object.get(L"ResponseBody", &v)) return std::nullopt;
  // Only after the fact: the object has taken in the whole answer by now.
  auto body = v.as_bytes();
  if (body && state_->max_body > 0 && body->size() > state_->max_body) return std::nullopt;
  return body;
}

std::optional<std::u16string> WinHttpRequest::get_all_response_headers() const {
  Variant v;
  if (!state_->object.call(L"GetAllResponseHeaders", {}, &v)) return std::nullopt;
  auto headers = v.as_text();
  // The header lines only, as this interface promises; some versions of the
  // object put the status line first.
  if (headers && headers->rfind(u"HTTP/", 0) == 0) {
    const auto end = headers->find(u"\r\n");
    headers->erase(0, end == std::u16string::npos ? headers->size() : end + 2);
  }
  return headers;
}

std::optional<long> WinHttpRequest::status() const {
  Variant v;
  if (!state_->object.get(L"Status", &v)) return std::nullopt;
  return v.as_long();
}

std::optional<std::u16string> WinHttpRequest::status_text() const {
  Variant v;
  if (!state_->object.get(L"StatusText", &v)) return std::nullopt;
  return v.as_text();
}

}  // namespace ck::platform
