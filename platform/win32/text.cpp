/*
 * Converts window texts between GBK bytes and UTF-16 with the usual two Win32 calls: one sizes the
 * result, the second fills it. window_text and set_window_text wrap GetWindowTextW and
 * SetWindowTextW around text_of and wide_of.
 */
#include "platform/win32/text.h"

#include <climits>

namespace ck::platform::win32 {
namespace {
constexpr UINT GBK = 936;
}

std::wstring wide_of(std::string_view text) {
  // Empty input, or input too long for the int length the API takes, gives an empty string.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int n = ::MultiByteToWideChar(GBK, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(GBK, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

Text text_of(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX / 2) return {};
  const int n = ::WideCharToMultiByte(GBK, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
  if (n <= 0) return {};
  Text bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(GBK, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, "?", nullptr);
  // A Text holds no zero byte: a typed U+0000 ends it.
  if (const std::size_t zero = bytes.find('\0'); zero != Text::npos) bytes.resize(zero);
  return bytes;
}

Text window_text(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // One extra unit holds the terminating zero GetWindowTextW writes; the string is then cut to the
  // count actually copied, or emptied if none was.
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, wide.data(), length + 1);
  wide.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text_of(wide);
}

void set_window_text(HWND window, std::string_view text) { ::SetWindowTextW(window, wide_of(text).c_str()); }

}  // namespace ck::platform::win32
