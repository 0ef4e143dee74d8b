// How a libcurl failure reads as a WinHttp error code. Internal to the
// WinHttp layer over libcurl.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <curl/curl.h>

#include "platform/winhttp.h"

namespace ck::platform::detail {

// 0 for CURLE_OK; ERROR_WINHTTP_CONNECTION_ERROR for what has no closer match.
DWORD winhttp_error_of(CURLcode code);

}  // namespace ck::platform::detail
