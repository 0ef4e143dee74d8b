// The handle table of the WinHttp layer over libcurl: what a session,
// connection and request handle hold, and which handles are alive.
// Internal to that layer.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/curl_transfer.h"
#include "platform/posix/proxy_list.h"
#include "platform/winhttp.h"

namespace ck::platform {

namespace detail {

enum class HandleKind { session, connect, request };

// What a session passes on to the handles opened from it.
struct SessionConfig {
  std::optional<std::string> user_agent;  // ANSI
  ProxySettings proxy;
  int timeouts[4] = {0, 60000, 30000, 30000};  // resolve, connect, send, receive; 0: no limit
};

}  // namespace detail

struct WinHttpHandle {
  explicit WinHttpHandle(detail::HandleKind k) : kind(k) {}
  virtual ~WinHttpHandle() = default;
  detail::HandleKind kind;
  detail::SessionConfig config;
};

namespace detail {

struct ConnectHandle : WinHttpHandle {
  ConnectHandle() : WinHttpHandle(HandleKind::connect) {}
  std::string host;  // UTF-8
  INTERNET_PORT port = 0;
};

enum class RequestState { open, sent, received, failed };

struct RequestHandle : WinHttpHandle {
  RequestHandle() : WinHttpHandle(HandleKind::request) {}
  std::string host;
  INTERNET_PORT port = 0;
  bool secure = false;
  std::string verb;
  std::string target;  // escaped, starts with "/"
  std::vector<HeaderLine> headers;
  bool server_auth = false;
  std::string server_user, server_password;
  bool proxy_auth = false;
  std::string proxy_user, proxy_password;
  DWORD security_flags = 0;
  DWORD disabled_features = 0;
  RequestState state = RequestState::open;
  std::unique_ptr<CurlTransfer> transfer;
};

// Takes ownership and counts the handle as alive.
HINTERNET hand_out(std::unique_ptr<WinHttpHandle> handle);
// The handle when it is alive, else null.
WinHttpHandle* live_handle(HINTERNET handle);
// Destroys a live handle; false when it is not one.
bool close_handle(HINTERNET handle);
int live_handle_count();

}  // namespace detail
}  // namespace ck::platform
