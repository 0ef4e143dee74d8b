// The WinHttp request object (ProgID "WinHttp.WinHttpRequest.5.1"): the
// system's own object on Windows, an object of ours with the same members on
// Linux.
//
// Strings are COM strings (UTF-16). Every call that fails returns false (or
// an empty optional) and has no effect, as the automation interface reports
// a failing COM call without a message.
//
// How it behaves where the object leaves a choice, on both builds:
// - A text body travels as UTF-8; a byte body as it is.
// - A header set again replaces the earlier value (names compare ignoring
//   ASCII case); an empty value removes the header, so it is not sent.
// - Without a User-Agent header the object sends its own.
// - Send is synchronous and reads the whole answer; a Send that fails at any
//   step (connection, timeout, a body cut short) leaves no response. Wine 8
//   takes a body cut short as complete and times out no silent server
//   (docs/windows-platform.md).
// - A header value or name holding a control character is refused, as one
//   holding a line break would let the text add header lines of its own.
// The system's object takes some values that ours refuses (listed at the top
// of posix/winhttp_request.cpp). Where Windows or Wine answer otherwise
// (proxies, the certificate flags, a redirect's cookie, the ceilings),
// docs/windows-platform.md says how.
//
// Every call is made on the GUI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com.h"
#include "platform/types.h"

namespace ck::platform {

// posix/winhttp_request.cpp, windows/winhttp_request.cpp
class WinHttpRequest : public ComObject {
 public:
  static constexpr std::string_view kProgId = "WinHttp.WinHttpRequest.5.1";

  // set_proxy settings
  static constexpr long kProxySettingDefault = 0;
  static constexpr long kProxySettingDirect = 1;
  static constexpr long kProxySettingProxy = 2;
  // Option indexes
  static constexpr long kOptionSslErrorIgnoreFlags = 4;
  static constexpr long kOptionEnableRedirects = 6;

  WinHttpRequest();
  ~WinHttpRequest() override;

  // Ceilings of our own, set before open (0: none): a Send whose answer body
  // grows past `max_body_bytes`, or that takes longer than `total_ms` in all,
  // fails and leaves no response. The system's object (Windows) has neither:
  // there the body is measured only once the object holds all of it, and the
  // time is kept by opening the request asynchronously and waiting for the
  // answer at most that long (whole seconds, rounded up); see "Ceilings" in
  // docs/windows-platform.md.
  bool set_ceilings(std::size_t max_body_bytes, long total_ms);

  // Only synchronous requests (`async` false); http and https URLs.
  // Clears the headers and the response of an earlier request.
  bool open(std::u16string_view method, std::u16string_view url, bool async = false);
  // Milliseconds; 0 or -1 means no limit. Defaults 0, 60000, 30000, 30000.
  bool set_timeouts(long resolve_ms, long connect_ms, long send_ms, long receive_ms);
  // kProxySettingProxy with `server` as WinHttpOpen takes a named proxy
  // ("host:port" for every scheme, or "http=host:port" ...). Wine 8's object
  // answers S_OK and goes direct (docs/windows-platform.md).
  bool set_proxy(long setting, std::u16string_view server = {}, std::u16string_view bypass = {});
  // SslErrorIgnoreFlags: a combination of 0x0100, 0x0200, 0x1000 and 0x2000
  // (default 0); Wine 8's object refuses it (docs/windows-platform.md).
  // EnableRedirects: 0 or non-zero (default on).
  bool set_option(long option, long value);
  std::optional<long> option(long option) const;
  // Between open and send.
  bool set_request_header(std::u16string_view name, std::u16string_view value);
  bool send(std::u16string_view text = {});
  bool send(const Bytes& body);
  // Why the last send failed, as a WinHttp error code (platform/winhttp.h;
  // the system's object gives it in the low 16 bits of its HRESULT), e.g.
  // ERROR_WINHTTP_SECURE_FAILURE; 0 when it succeeded or gave no such code.
  long send_error() const;

  // After a successful send.
  std::optional<Bytes> response_body() const;
  // The header lines without the status line, each followed by CR LF, then
  // one more CR LF.
  std::optional<std::u16string> get_all_response_headers() const;
  std::optional<long> status() const;
  std::optional<std::u16string> status_text() const;

 private:
  // Each build keeps its own state: the system's object on Windows, the
  // request as set on Linux.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ck::platform
