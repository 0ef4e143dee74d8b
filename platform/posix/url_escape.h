// Percent-escaping of a request target (the object name of WinHttpOpenRequest,
// and a redirect's Location), as a pure function.
//
// Blanks, control characters, bytes of 0x7F and above (UTF-8 of non-ASCII
// characters) and the characters " < > \ ^ ` { | } become "%XX" (upper-case
// hex digits); a "%" that starts a "%XX" escape stays, a lone one becomes
// "%25". Everything else, "?" and "#" included, stays as it is.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <string>
#include <string_view>

namespace ck::platform {

std::string escape_url_bytes(std::string_view bytes);

}  // namespace ck::platform
