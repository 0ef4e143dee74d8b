// Test seam of the WinHttp API layer (platform/winhttp.h): a test makes one
// named call fail for its own duration, which is the only way to reach most
// of the exchange's failure paths.
//
// Every WinHttp implementation asks winhttp_should_fail() first thing in
// each call and, when told so, fails it with ERROR_WINHTTP_INTERNAL_ERROR
// and no effect. WinHttpCloseHandle cannot be made to fail.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

namespace ck::platform {

enum class WinHttpCall {
  CheckPlatform,
  CrackUrl,
  Open,
  SetTimeouts,
  Connect,
  OpenRequest,
  SetCredentials,
  SetOption,
  AddRequestHeaders,
  SendRequest,
  ReceiveResponse,
  QueryDataAvailable,
  ReadData,
  QueryHeaders,
  KeepCookiesToHost,  // ours, beside the API
};

// While alive, the named function fails once `successes` calls of it have
// succeeded during the scope. Scopes nest.
class ScopedWinHttpFailure {
 public:
  explicit ScopedWinHttpFailure(WinHttpCall call, int successes = 0);
  ~ScopedWinHttpFailure();
  ScopedWinHttpFailure(const ScopedWinHttpFailure&) = delete;
  ScopedWinHttpFailure& operator=(const ScopedWinHttpFailure&) = delete;

 private:
  WinHttpCall call_;
  int successes_;
};

// Counts one call of `call` against the live scopes; true when it must fail.
bool winhttp_should_fail(WinHttpCall call);

}  // namespace ck::platform
