/*
 * Converts UTF-16 units to and from little-endian byte pairs, to UTF-8 through the shared rules of
 * utf8.h, and turns WinHttp-style pointer and length pairs into views.
 */
#include "platform/utf16.h"

#include "platform/utf8.h"

namespace ck::platform {

Bytes utf16_le_bytes(std::u16string_view units) {
  Bytes out(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    out[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  return out;
}

std::u16string utf16_le_units(std::span<const std::uint8_t> bytes) {
  // Integer division drops a last odd byte: 5 bytes give 2 units.
  std::u16string out(bytes.size() / 2, u'\0');
  // Bytes 0x41 0x00 give the unit 0x41 | 0x00 << 8, which is u'A'.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  // One byte per unit is the least the UTF-8 can take; longer output grows the string as it goes.
  out.reserve(text.size());
  utf16_to_utf8(text.data(), text.size(), [&out](char c) { out += c; });
  return out;
}

std::u16string_view utf16_view(const char16_t* text, std::uint32_t length) {
  if (!text) return {};
  // Any length but DWORD(-1) counts as given, so a length of 0 gives an empty view even for a
  // non-empty string.
  if (length != static_cast<std::uint32_t>(-1)) return {text, length};
  return std::u16string_view(text);
}

}  // namespace ck::platform
