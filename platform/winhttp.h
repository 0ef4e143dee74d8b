// The WinHttp API, as far as the exchanges use it. The calls, flags and
// reasons below mean what Windows documents for them; the Windows build hands
// each call to the system's Winhttp.dll, the Linux build answers with a layer
// of its own that follows the same documentation.
//
// Strings are UTF-16 (char16_t). A failing call returns false or a null
// handle and leaves its reason in winhttp_last_error(). Calls are
// synchronous (WINHTTP_FLAG_ASYNC is never passed): each blocks until its
// phase is done or its timeout has run out. Every call is made on the GUI
// thread. Tests make a call fail through platform/seams/winhttp_seam.h.
//
// Where Windows documents an answer of its own, or leaves the choice open,
// the two builds may answer differently; docs/windows-platform.md ("The
// exchanges under Wine") lists where, among them a lone "%" in the object
// name (Windows sends it as it is, the Linux layer as "%25"), WinHttp's own
// "Connection: Keep-Alive" line, the reason for a malformed header line, and
// what Wine 8 does otherwise than Windows. What the Linux layer does where
// the choice is its own is written at the top of posix/winhttp.cpp.
#pragma once

#include <cstdint>

namespace ck::platform {

struct WinHttpHandle;
using HINTERNET = WinHttpHandle*;
using INTERNET_PORT = std::uint16_t;
using DWORD = std::uint32_t;

// Schemes
inline constexpr int INTERNET_SCHEME_HTTP = 1;
inline constexpr int INTERNET_SCHEME_HTTPS = 2;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_PORT = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// WinHttpOpen
inline constexpr DWORD WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_NO_PROXY = 1;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_NAMED_PROXY = 3;
inline constexpr DWORD WINHTTP_FLAG_ASYNC = 0x10000000;  // not supported

// WinHttpOpenRequest
inline constexpr DWORD WINHTTP_FLAG_SECURE = 0x00800000;

// WinHttpSetCredentials
inline constexpr DWORD WINHTTP_AUTH_TARGET_SERVER = 0;
inline constexpr DWORD WINHTTP_AUTH_TARGET_PROXY = 1;
inline constexpr DWORD WINHTTP_AUTH_SCHEME_BASIC = 1;

// WinHttpSetOption
inline constexpr DWORD WINHTTP_OPTION_SECURITY_FLAGS = 31;
inline constexpr DWORD WINHTTP_OPTION_DISABLE_FEATURE = 63;
inline constexpr DWORD WINHTTP_DISABLE_COOKIES = 0x1;
inline constexpr DWORD WINHTTP_DISABLE_REDIRECTS = 0x2;
inline constexpr DWORD SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x00000100;
inline constexpr DWORD SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE = 0x00000200;
inline constexpr DWORD SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
inline constexpr DWORD SECURITY_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;

// WinHttpAddRequestHeaders
inline constexpr DWORD WINHTTP_ADDREQ_FLAG_ADD = 0x20000000;
inline constexpr DWORD WINHTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// WinHttpQueryHeaders
inline constexpr DWORD WINHTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD WINHTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD WINHTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD WINHTTP_QUERY_CUSTOM = 65535;
inline constexpr DWORD WINHTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Reasons left in winhttp_last_error()
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_WINHTTP_TIMEOUT = 12002;
inline constexpr DWORD ERROR_WINHTTP_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_WINHTTP_INVALID_URL = 12005;
inline constexpr DWORD ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_WINHTTP_INVALID_OPTION = 12009;
inline constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;
inline constexpr DWORD ERROR_WINHTTP_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_WINHTTP_CONNECTION_ERROR = 12030;
inline constexpr DWORD ERROR_WINHTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_WINHTTP_INVALID_HEADER = 12153;
inline constexpr DWORD ERROR_WINHTTP_REDIRECT_FAILED = 12156;
inline constexpr DWORD ERROR_WINHTTP_SECURE_FAILURE = 12175;
// The finer reasons Windows may give for a secure connection that failed
// (Wine's WinHttp gives SECURE_CHANNEL_ERROR where Windows documents
// SECURE_FAILURE).
inline constexpr DWORD ERROR_WINHTTP_SECURE_CERT_DATE_INVALID = 12037;
inline constexpr DWORD ERROR_WINHTTP_SECURE_CERT_CN_INVALID = 12038;
inline constexpr DWORD ERROR_WINHTTP_SECURE_INVALID_CA = 12045;
inline constexpr DWORD ERROR_WINHTTP_SECURE_CERT_REV_FAILED = 12057;
inline constexpr DWORD ERROR_WINHTTP_SECURE_CHANNEL_ERROR = 12157;
inline constexpr DWORD ERROR_WINHTTP_SECURE_INVALID_CERT = 12169;
inline constexpr DWORD ERROR_WINHTTP_SECURE_CERT_REVOKED = 12170;
inline constexpr DWORD ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE = 12179;

// Whether `error` says the server's certificate did not check out, or no
// secure channel to the server could be set up.
constexpr bool is_certificate_error(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return true;
    default: return false;
  }
}

struct URL_COMPONENTS {
  DWORD dwStructSize = 0;
  char16_t* lpszScheme = nullptr;
  DWORD dwSchemeLength = 0;
  int nScheme = 0;
  char16_t* lpszHostName = nullptr;
  DWORD dwHostNameLength = 0;
  INTERNET_PORT nPort = 0;
  char16_t* lpszUserName = nullptr;
  DWORD dwUserNameLength = 0;
  char16_t* lpszPassword = nullptr;
  DWORD dwPasswordLength = 0;
  char16_t* lpszUrlPath = nullptr;
  DWORD dwUrlPathLength = 0;
  char16_t* lpszExtraInfo = nullptr;
  DWORD dwExtraInfoLength = 0;
};

// posix/winhttp.cpp, windows/winhttp.cpp
bool WinHttpCheckPlatform();

// Each requested part (length not 0) comes back either as a pointer into
// `url` with its length (when the pointer is null), or copied into the
// caller's buffer of that many units, zero unit included. A length of 0 for
// `url` means zero-terminated. Callers pass http and https URLs and `flags`
// 0, the only ones the Linux layer takes (Wine 8 loses the query of
// "http://host?a=1": docs/windows-platform.md).
bool WinHttpCrackUrl(const char16_t* url, DWORD url_length, DWORD flags, URL_COMPONENTS* components);

// `proxy_name` for a named proxy: entries separated by ";" or blanks, each
// "[scheme=]host[:port]"; "http=..." serves plain HTTP only, "https=..." HTTPS
// only, an entry without "scheme=" both (HTTPS through a CONNECT tunnel).
// `proxy_bypass`: host names (a leading "*" matches any prefix) and "<local>"
// for names without a dot. (Wine 8 reads an "http=" entry as a host name:
// docs/windows-platform.md.)
HINTERNET WinHttpOpen(const char16_t* user_agent, DWORD access_type, const char16_t* proxy_name,
                      const char16_t* proxy_bypass, DWORD flags);
// On a session (for the requests opened after it) or on one request.
bool WinHttpSetTimeouts(HINTERNET handle, int resolve_ms, int connect_ms, int send_ms, int receive_ms);
HINTERNET WinHttpConnect(HINTERNET session, const char16_t* server_name, INTERNET_PORT port, DWORD reserved);
// Callers pass `version` null, "" or "HTTP/1.1", `referrer` and
// `accept_types` null (or empty), `flags` 0 or WINHTTP_FLAG_SECURE; the
// Linux layer refuses anything else with ERROR_INVALID_PARAMETER. The object
// name is escaped for the wire; how a lone "%" goes differs
// (docs/windows-platform.md).
HINTERNET WinHttpOpenRequest(HINTERNET connect, const char16_t* verb, const char16_t* object_name,
                             const char16_t* version, const char16_t* referrer, const char16_t* const* accept_types,
                             DWORD flags);
bool WinHttpSetCredentials(HINTERNET request, DWORD auth_targets, DWORD auth_scheme, const char16_t* user_name,
                           const char16_t* password, void* auth_params);
bool WinHttpSetOption(HINTERNET handle, DWORD option, const void* buffer, DWORD buffer_length);
// `length` in UTF-16 units, or DWORD(-1) for zero-terminated. Lines are
// separated by CR LF; empty lines are skipped. `modifiers`: ADD appends each
// line; REPLACE first removes the lines of that name and adds none when the
// value is empty. A malformed line fails the whole call: on Windows with
// ERROR_INVALID_PARAMETER, as documented (Wine 8 accepts it); on Linux,
// where a control character other than the tab (a lone CR or LF included)
// also makes a line malformed, with ERROR_WINHTTP_INVALID_HEADER
// (docs/windows-platform.md).
bool WinHttpAddRequestHeaders(HINTERNET request, const char16_t* headers, DWORD length, DWORD modifiers);
bool WinHttpSendRequest(HINTERNET request, const char16_t* headers, DWORD headers_length, const void* optional,
                        DWORD optional_length, DWORD total_length, std::uintptr_t context);
bool WinHttpReceiveResponse(HINTERNET request, void* reserved);
bool WinHttpQueryDataAvailable(HINTERNET request, DWORD* bytes_available);
bool WinHttpReadData(HINTERNET request, void* buffer, DWORD bytes_to_read, DWORD* bytes_read);
// `buffer_length` in bytes. With a buffer too small (or null) the call fails
// with ERROR_INSUFFICIENT_BUFFER and sets the size needed, zero unit included.
// RAW_HEADERS_CRLF: the final response's status line and headers, each
// followed by CR LF, then one more CR LF.
bool WinHttpQueryHeaders(HINTERNET request, DWORD info_level, const char16_t* name, void* buffer, DWORD* buffer_length,
                         DWORD* index);
bool WinHttpCloseHandle(HINTERNET handle);

// posix/winhttp.cpp, windows/winhttp.cpp
// Ours, beside the API. The Cookie lines added to `request` go to `host`
// (the host it was opened for) only; a followed redirect to another host
// goes without them. Before WinHttpSendRequest. Windows carries added
// headers across redirects, so there a redirect callback removes them, as
// its documentation advises.
bool winhttp_keep_cookies_to_host(HINTERNET request, const char16_t* host);

// This thread's reason for the last failing call.
DWORD winhttp_last_error();
// Handles handed out and not yet closed.
int winhttp_open_handles();

}  // namespace ck::platform
