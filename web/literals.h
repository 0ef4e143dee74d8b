// The web layer's own non-ASCII literals (the exchange's error texts), as GBK.
#pragma once
#include "platform/types.h"

namespace ck::literals {

// The failures of http_request_winhttp, each carrying the number its text
// starts with. The certificate-flags text has no number of its own; its
// enumerator is 0, outside 700..713. There is no 706, and the numbers are
// not in the order of the steps (705, the timeouts, comes before 703).
enum class WinHttpError {
  kSecurityFlags = 0,       // the certificate flags; the only text without a number
  kNotSupported = 700,      // WinHttp missing on this system
  kCrackUrl = 701,          // the URL does not parse
  kOpenSession = 702,
  kConnect = 703,
  kOpenRequest = 704,
  kSetTimeouts = 705,
  kCredentials = 707,       // server or proxy credentials
  kDisableCookies = 708,
  kDisableRedirects = 709,
  kAddHeaders = 710,
  kSendRequest = 711,
  kReceiveResponse = 712,
  kReadData = 713,
};

// The error's text, byte for byte as the user sees it.
const Text& winhttp_error(WinHttpError error);

}  // namespace ck::literals
