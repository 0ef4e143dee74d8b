// The per-platform half of the byte-stream object (platform/adodb_stream.h):
// text in a code page to UTF-16 and back. The stream keeps the charset names,
// the byte-order marks and UTF-16 itself; this converts the rest.
// posix/charset.cpp, windows/charset.cpp
//
// Code pages: 65001 (UTF-8), 936 (GBK), 54936 (GB18030), 950 (Big5), 28591
// (ISO-8859-1), 1252 (windows-1252) and 20127 (US-ASCII). Bytes that are not
// valid in the code page read as U+FFFD; a character it cannot represent is
// written as "?". nullopt when the code page cannot be used at all (Wine 8
// has no 54936). Where the system's tables differ (GBK's user-defined
// areas, the byte FF in 950): docs/windows-platform.md.
// Everything runs on the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ck::platform::native {

std::optional<std::u16string> decode_code_page(unsigned code_page, std::string_view bytes);
std::optional<std::string> encode_code_page(unsigned code_page, std::u16string_view text);

}  // namespace ck::platform::native
