// UTF-16 at the edges of a layer: WinHttp and COM strings are UTF-16, Bytes
// carry UTF-16 as little-endian 16-bit units, URLs and file names want UTF-8.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace ck::platform {

// Two bytes per unit, low byte first.
Bytes utf16_le_bytes(std::u16string_view units);
// One unit per two bytes, low byte first; a last odd byte is dropped.
std::u16string utf16_le_units(std::span<const std::uint8_t> bytes);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// A zero-terminated UTF-16 string, or its first `length` units when
// `length` is not DWORD(-1) (the WinHttp convention); null gives "".
std::u16string_view utf16_view(const char16_t* text, std::uint32_t length = static_cast<std::uint32_t>(-1));

}  // namespace ck::platform
