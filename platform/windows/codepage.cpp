// Code pages over the platform's own MultiByteToWideChar/WideCharToMultiByte.
//
// The program's text is GBK whatever the ANSI code page of the machine is,
// so code page 0 is taken as 936 here and the platform's CP_ACP is never
// used: on a Windows set to code page 1252 the text still converts as GBK.
//
// The platform does the conversion. What our interface promises beyond the
// platform's own behaviour is kept by going over the input again only when
// the platform reports something it could not convert cleanly:
// - invalid input: one U+FFFD per bad GBK byte or pair and per maximal
//   ill-formed UTF-8 subpart (the platform may swallow the byte after a
//   stray lead byte, and differs in how many replacements it writes);
// - no best-fit mapping: a character GBK cannot hold becomes the default
//   character, never a look-alike (a best fit would silently change text);
// - a supplementary character gives one default character, not one per
//   surrogate.
#include "platform/codepage.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/utf8.h"
#include "platform/windows/wide.h"

namespace ck::platform {
namespace {

using windows::wide;

constexpr UINT kGbk = 936;
constexpr UINT kUtf8 = 65001;
constexpr char16_t kReplacement = 0xFFFD;

// The platform code page for one of ours; 0 for one we do not serve.
UINT platform_code_page(unsigned code_page) {
  if (code_page == 0 || code_page == 936) return kGbk;
  if (code_page == 65001) return kUtf8;
  return 0;
}

bool is_gbk_trail(unsigned char t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }

// The length of the sequence at s[i] and whether it can be a character:
// for an ill-formed sequence, the bytes that one replacement stands for.
struct Sequence {
  std::size_t length;
  bool well_formed;
};

Sequence gbk_sequence(const unsigned char* s, std::size_t n, std::size_t i) {
  const unsigned char b = s[i];
  if (b >= 0x81 && b <= 0xFE) {
    if (i + 1 < n && is_gbk_trail(s[i + 1])) return {2, true};
    return {1, false};  // the next byte is read anew
  }
  return {1, b != 0xFF};
}

// The platform's conversion of well-formed bytes; false when its table has
// no character for them.
bool platform_decode(UINT cp, const char* s, std::size_t n, std::u16string* out) {
  if (n == 0) return true;
  const int len = static_cast<int>(n);
  const int need = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s, len, nullptr, 0);
  if (need <= 0) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(need));
  const int got = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s, len, wide(out->data() + at), need);
  out->resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
  return got == need;
}

// The slow way, taken only when the platform refused the input: runs of
// well-formed sequences go to the platform together; each ill-formed one,
// and each one the platform's table leaves undefined, becomes U+FFFD.
std::u16string decode_with_replacement(UINT cp, const char* src, std::size_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  std::u16string out;
  out.reserve(n);
  auto next = [&](std::size_t at, std::size_t end) {
    if (cp == kGbk) return gbk_sequence(s, end, at);
    const Utf8Sequence q = utf8_sequence(s, end, at);
    return Sequence{q.length, q.well_formed};
  };
  // A run the platform refuses holds a sequence its table leaves undefined:
  // halve the run (at a sequence boundary) until that sequence stands alone.
  auto flush = [&](auto& self, std::size_t from, std::size_t to) -> void {
    if (from >= to || platform_decode(cp, src + from, to - from, &out)) return;
    std::size_t mid = from + next(from, to).length;
    if (mid >= to) {
      out += kReplacement;
      return;
    }
    while (mid < from + (to - from) / 2) mid += next(mid, to).length;
    self(self, from, mid);
    self(self, mid, to);
  };
  std::size_t run = 0, i = 0;
  while (i < n) {
    const Sequence q = next(i, n);
    if (!q.well_formed) {
      flush(flush, run, i);
      out += kReplacement;
      run = i + q.length;
    }
    i += q.length;
  }
  flush(flush, run, n);
  return out;
}

bool high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// GBK output of the platform without best-fit mapping; `used` tells whether
// the default character was needed.
bool platform_encode_gbk(DWORD flags, const char16_t* s, std::size_t n, const char* default_char, std::string* out,
                         bool* used) {
  if (n == 0) return true;
  const int len = static_cast<int>(n);
  BOOL used_here = FALSE;
  const int need = ::WideCharToMultiByte(kGbk, flags, wide(s), len, nullptr, 0, default_char, &used_here);
  if (need <= 0) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(need));
  const int got = ::WideCharToMultiByte(kGbk, flags, wide(s), len, out->data() + at, need, default_char, &used_here);
  out->resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
  if (used_here) *used = true;
  return got == need;
}

// The platform writes a default character for each half of a surrogate
// pair; a pair is one character, so it gets one.
bool encode_gbk(DWORD flags, const char16_t* s, std::size_t n, const char* default_char, std::string* out, bool* used) {
  const DWORD gbk_flags = flags | WC_NO_BEST_FIT_CHARS;
  std::string_view fallback = "?";
  if (default_char && default_char[0] != 0) fallback = std::string_view(default_char, default_char[1] != 0 ? 2 : 1);
  std::size_t run = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!high_surrogate(s[i]) || !low_surrogate(s[i + 1])) continue;
    if (!platform_encode_gbk(gbk_flags, s + run, i - run, default_char, out, used)) return false;
    out->append(fallback);
    *used = true;
    run = i + 2;
    ++i;
  }
  return platform_encode_gbk(gbk_flags, s + run, n - run, default_char, out, used);
}

// Whole conversions for the helpers below and for the calls that need the
// replacement rules.
std::u16string decode(UINT cp, std::string_view text) {
  std::u16string out;
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return out;
  if (platform_decode(cp, text.data(), text.size(), &out)) return out;
  return decode_with_replacement(cp, text.data(), text.size());
}

std::string encode(UINT cp, std::u16string_view units, DWORD flags = 0, const char* default_char = nullptr,
                   bool* used = nullptr) {
  std::string out;
  bool used_here = false;
  if (units.empty() || units.size() > static_cast<std::size_t>(INT_MAX)) return out;
  if (cp == kGbk) {
    if (!encode_gbk(flags, units.data(), units.size(), default_char, &out, &used_here)) out.clear();
  } else {
    // An unpaired surrogate becomes U+FFFD; UTF-8 takes no other flags.
    const int len = static_cast<int>(units.size());
    const int need = ::WideCharToMultiByte(kUtf8, 0, wide(units.data()), len, nullptr, 0, nullptr, nullptr);
    if (need > 0) {
      out.resize(static_cast<std::size_t>(need));
      const int got = ::WideCharToMultiByte(kUtf8, 0, wide(units.data()), len, out.data(), need, nullptr, nullptr);
      out.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    }
  }
  if (used) *used = used_here;
  return out;
}

std::string up_to_zero(std::string s) {
  const std::size_t zero = s.find('\0');
  if (zero != std::string::npos) s.resize(zero);
  return s;
}

// Hands a whole result to a caller's buffer the Windows way: dst_len 0 asks
// for the size; a buffer too small gets what fits and the call fails.
template <class Unit>
int deliver(const std::basic_string<Unit>& result, Unit* dst, int dst_len) {
  if (result.size() > static_cast<std::size_t>(INT_MAX)) return 0;
  const int size = static_cast<int>(result.size());
  if (dst_len == 0) return size;
  std::memcpy(dst, result.data(), sizeof(Unit) * static_cast<std::size_t>(size < dst_len ? size : dst_len));
  return size <= dst_len ? size : 0;
}

}  // namespace

int MultiByteToWideChar(unsigned code_page, std::uint32_t /*flags*/, const char* src, int src_len, char16_t* dst,
                        int dst_len) {
  const UINT cp = platform_code_page(code_page);
  if (cp == 0 || !src || src_len == 0 || src_len < -1 || dst_len < 0 || (dst_len > 0 && !dst)) return 0;
  const std::size_t n = src_len == -1 ? std::strlen(src) + 1 : static_cast<std::size_t>(src_len);
  if (n > static_cast<std::size_t>(INT_MAX)) return 0;
  // Well-formed input, the usual case, goes straight into the caller's buffer.
  const int direct = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, src, static_cast<int>(n),
                                           dst_len > 0 ? wide(dst) : nullptr, dst_len);
  if (direct > 0) return direct;
  if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
      ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, src, static_cast<int>(n), nullptr, 0) > 0)
    return 0;  // well-formed, and too long for the buffer
  return deliver(decode_with_replacement(cp, src, n), dst, dst_len);
}

int WideCharToMultiByte(unsigned code_page, std::uint32_t flags, const char16_t* src, int src_len, char* dst,
                        int dst_len, const char* default_char, bool* used_default_char) {
  const UINT cp = platform_code_page(code_page);
  if (cp == 0 || !src || src_len == 0 || src_len < -1 || dst_len < 0 || (dst_len > 0 && !dst)) return 0;
  // As on Windows, UTF-8 has no default character to offer.
  if (cp == kUtf8 && (default_char || used_default_char)) return 0;
  std::size_t n;
  if (src_len == -1) {
    n = 0;
    while (src[n] != 0) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(src_len);
  }
  bool used = false;
  const std::string result = encode(cp, std::u16string_view(src, n), flags, default_char, &used);
  if (used_default_char) *used_default_char = used;
  if (result.empty()) return 0;  // n > 0 always yields bytes; none means the platform refused
  return deliver(result, dst, dst_len);
}

std::u16string ansi_to_wide(std::string_view text) { return decode(kGbk, text); }

std::u16string utf8_to_wide(std::string_view utf8) { return decode(kUtf8, utf8); }

Text wide_to_ansi(std::u16string_view units) { return up_to_zero(encode(kGbk, units)); }

std::string gbk_to_utf8_edge(std::string_view text) { return encode(kUtf8, decode(kGbk, text)); }

Text utf8_to_gbk_edge(std::string_view utf8) { return up_to_zero(encode(kGbk, decode(kUtf8, utf8))); }

Text gbk_literal(std::string_view utf8) { return utf8_to_gbk_edge(utf8); }

}  // namespace ck::platform
