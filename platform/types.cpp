/*
 * Converts between Text and Bytes, cutting bytes at their first zero so a Text never holds one.
 */
#include "platform/types.h"

#include <cstring>

#include "platform/memory.h"

namespace ck {

Text text_of(const Bytes& bytes) {
  // memchr is not called on an empty buffer, whose data() may be null; bytes {'a', 0, 'b'} give n
  // = 1 and the text "a".
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  const std::size_t n =
      zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes.data()) : bytes.size();
  Text text;
  platform::reserve_large(text, n);  // bodies can be many megabytes
  text.append(reinterpret_cast<const char*>(bytes.data()), n);
  return text;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace ck
