// The request target's percent-escaping of the Linux WinHttp layer, as a
// pure function (url_escape.h).
#include "platform/posix/url_escape.h"

namespace ck::platform {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string escape_url_bytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto b = static_cast<unsigned char>(c);
    // Each byte is judged on its own, so the UTF-8 of "é" (C3 A9) becomes "%C3%A9" and a space
    // becomes "%20".
    bool escape = b <= 0x20 || b >= 0x7F || kUnsafe.find(c) != std::string_view::npos;
    // A "%" stays only before two hex digits of either case: "%41" stays, "50%" becomes "50%25",
    // and a trailing "%4" becomes "%254".
    if (c == '%') escape = i + 2 >= bytes.size() || !is_hex(bytes[i + 1]) || !is_hex(bytes[i + 2]);
    if (escape) {
      out += '%';
      // The high nibble comes first, then the low one, both as upper-case digits.
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ck::platform
