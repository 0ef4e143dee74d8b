#include "text/url.h"

#include "platform/memory.h"
#include "text/codepage.h"

namespace ck {
namespace {

// Arithmetic rather than a table, so that the loops over a body vectorise.
constexpr unsigned unreserved(unsigned char c) {
  const unsigned letter = static_cast<unsigned char>((c | 0x20) - 'a') < 26;
  const unsigned digit = static_cast<unsigned char>(c - '0') < 10;
  return letter | digit | (c == '-') | (c == '.');
}

// The value of a hexadecimal digit (either case), or -1.
int digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Text url_encode(std::string_view text, bool keep_unreserved, bool as_utf8) {
  if (text.empty()) return {};
  static constexpr char hex[] = "0123456789ABCDEF";
  Text utf8;
  if (as_utf8) {
    utf8 = gbk_to_utf8(text);
    text = utf8;
  }
  // Sized exactly first and reserved once: bodies can be megabytes, and
  // three times the input would reserve memory that is never used.
  std::size_t kept = 0;
  if (keep_unreserved)
    for (unsigned char c : text) kept += unreserved(c);
  const std::size_t size = text.size() * 3 - kept * 2;
  Text out;
  platform::reserve_large(out, size);
  // Each block is escaped into a small buffer and appended, so the output is
  // written once (no zero fill first). Every byte writes three characters and
  // a kept byte advances by one, so the next byte overwrites the other two:
  // no branch on the byte, and two bytes of slack at the end.
  constexpr std::size_t kBlock = 1024;
  char buffer[kBlock * 3 + 2];
  for (std::size_t start = 0; start < text.size(); start += kBlock) {
    const std::string_view block = text.substr(start, kBlock);
    char* p = buffer;
    for (unsigned char c : block) {
      const unsigned as_is = keep_unreserved & unreserved(c);
      p[0] = as_is ? static_cast<char>(c) : '%';
      p[1] = hex[c >> 4];
      p[2] = hex[c & 15];
      p += 3 - 2 * as_is;
    }
    out.append(buffer, static_cast<std::size_t>(p - buffer));
  }
  return out;
}

// A malformed escape ("%" not followed by two hexadecimal digits) is kept as
// it stands, byte for byte, so that a stray "%" in a text survives and no
// byte is invented from what is not an escape.
Text url_decode(std::string_view text, bool as_utf8) {
  Text out;
  out.resize(text.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int hi = digit(static_cast<unsigned char>(text[i + 1]));
      const int lo = digit(static_cast<unsigned char>(text[i + 2]));
      if (hi >= 0 && lo >= 0) {
        const char byte = static_cast<char>(hi * 16 + lo);
        if (byte != '\0') out[n++] = byte;  // a Text cannot hold a zero byte
        i += 2;
        continue;
      }
    }
    out[n++] = c;
  }
  out.resize(n);
  if (as_utf8) return utf8_to_gbk(out);
  return out;
}

}  // namespace ck
