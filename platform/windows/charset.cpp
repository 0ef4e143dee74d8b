// The byte-stream object's code pages on Windows: the platform's code-page
// functions, with GBK and UTF-8 through our code-page layer (which keeps the
// replacement rules of platform/codepage.h).
#include "platform/charset_native.h"

#include <windows.h>

#include <climits>

#include "platform/codepage.h"
#include "platform/windows/wide.h"

namespace ck::platform {
namespace {

constexpr unsigned kAscii = 20127;

bool served(unsigned code_page) {
  switch (code_page) {
    case 54936:
    case 950:
    case 28591:
    case 1252: return true;
  }
  return false;
}

bool high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool platform_encode(UINT cp, std::u16string_view text, std::string* out) {
  if (text.empty()) return true;
  // GB18030 holds every character and takes no flags; the others write "?"
  // for what they cannot hold instead of a look-alike.
  const bool whole = cp == 54936;
  const DWORD flags = whole ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = whole ? nullptr : "?";
  const wchar_t* units = windows::wide(text.data());
  const int len = static_cast<int>(text.size());
  const int need = ::WideCharToMultiByte(cp, flags, units, len, nullptr, 0, fallback, nullptr);
  if (need <= 0) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(need));
  const int got = ::WideCharToMultiByte(cp, flags, units, len, out->data() + at, need, fallback, nullptr);
  return got == need;
}

}  // namespace

namespace native {

std::optional<std::u16string> decode_code_page(unsigned code_page, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  if (code_page == CP_GBK) return ansi_to_wide(bytes);
  if (code_page == CP_UTF8) return utf8_to_wide(bytes);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  std::u16string out(bytes.size(), u'\0');  // never more units than bytes
  if (code_page == kAscii) {
    // The platform's US-ASCII drops the high bit of a byte above 0x7F, which
    // turns it into some other character (or a zero); it is no character.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      out[i] = b < 0x80 ? b : u'\uFFFD';
    }
    return out;
  }
  if (!served(code_page)) return std::nullopt;
  // The platform's own replacement for bytes its table leaves undefined.
  const int len = static_cast<int>(bytes.size());
  const int n = ::MultiByteToWideChar(code_page, 0, bytes.data(), len, windows::wide(out.data()), len);
  if (n <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> encode_code_page(unsigned code_page, std::u16string_view text) {
  if (text.empty()) return std::string();
  if (code_page == CP_UTF8 || code_page == CP_GBK) return wide_to_code_page(code_page, text);
  if (text.size() > static_cast<std::size_t>(INT_MAX / 4)) return std::nullopt;
  if (code_page == kAscii) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (high_surrogate(text[i]) && i + 1 < text.size() && low_surrogate(text[i + 1])) ++i;
      out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return out;
  }
  if (!served(code_page)) return std::nullopt;
  // A supplementary character is one character: one "?", where the platform
  // would write one for each half of the pair.
  std::string out;
  std::size_t run = 0;
  for (std::size_t i = 0; code_page != 54936 && i + 1 < text.size(); ++i) {
    if (!high_surrogate(text[i]) || !low_surrogate(text[i + 1])) continue;
    if (!platform_encode(code_page, text.substr(run, i - run), &out)) return std::nullopt;
    out += '?';
    run = i + 2;
    ++i;
  }
  if (!platform_encode(code_page, text.substr(run), &out)) return std::nullopt;
  return out;
}

}  // namespace native
}  // namespace ck::platform
