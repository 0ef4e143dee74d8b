/*
 * Converts a whole UTF-16 string with one WideCharToMultiByte call into a buffer sized for the
 * worst case, then trims it to the bytes written.
 */
#include "platform/codepage.h"

#include <climits>

namespace ck::platform {

std::optional<std::string> wide_to_code_page(unsigned code_page, std::u16string_view wide) {
  if (wide.empty()) return std::string();
  // Keeps the three-bytes-per-unit buffer size within the int length the call takes.
  if (wide.size() > static_cast<std::size_t>(INT_MAX / 3)) return std::nullopt;
  const int len = static_cast<int>(wide.size());
  std::string out(wide.size() * 3, '\0');  // never more than three bytes a unit
  const int n =
      WideCharToMultiByte(code_page, 0, wide.data(), len, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace ck::platform
