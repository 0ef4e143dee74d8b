// The web layer's own non-ASCII literals (the exchange's error texts), as GBK.
#pragma once
#include "platform/types.h"

namespace ck::literals {

// The failures of http_request_winhttp, each carrying the number its text
// starts with. The certificate-flags text has no number of its own; its
// enumerator is 0, outside 700..713. There is no 706, and the numbers are
// not in the order of the steps (705, the timeouts, comes before 703).
enum class WinHttpError {
  security_flags = 0,   // the certificate flags; the only text without a number
  not_supported = 700,  // WinHttp missing on this system
  crack_url = 701,      // the URL does not parse
  open_session = 702,
  connect = 703,
  open_request = 704,
  set_timeouts = 705,
  credentials = 707,  // server or proxy credentials
  disable_cookies = 708,
  disable_redirects = 709,
  add_headers = 710,
  send_request = 711,
  receive_response = 712,
  read_data = 713,
};

// The error's text, byte for byte as the user sees it.
const Text& winhttp_error(WinHttpError error);

}  // namespace ck::literals
