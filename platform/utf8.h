// The UTF-8 rules every conversion of ours keeps, written once: how far an
// ill-formed sequence reaches (the bytes one U+FFFD stands for), and UTF-16
// written as UTF-8. Inline, because the code-page layers run them once per
// character of whole response bodies.
//
// Portable; everything runs on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ck::platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 sequence that begins at s[i] (i < n). A well-formed one gives
// its length and its code point. An ill-formed one gives the length of its
// maximal ill-formed subpart, the Unicode recommendation that Windows follows
// too: the lead byte together with the bytes after it that could still have
// begun a valid sequence, so one U+FFFD replaces them all and the byte that
// broke the sequence is read anew. Overlong forms, encoded surrogates, values
// above U+10FFFF and stray continuation bytes are one byte each.
struct Utf8Sequence {
  std::size_t length;
  bool well_formed;
  char32_t code_point;  // valid when well_formed
};

inline Utf8Sequence utf8_sequence(const unsigned char* s, std::size_t n, std::size_t i) {
  const unsigned char b = s[i];
  if (b < 0x80) return {1, true, b};
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0Fu;
    if (b == 0xE0) lo = 0xA0;  // overlong below
    if (b == 0xED) hi = 0x9F;  // surrogates above
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07u;
    if (b == 0xF0) lo = 0x90;  // overlong below
    if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF above
  } else {
    return {1, false, 0};
  }
  std::size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    const unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
    if (j >= n || s[j] < min || s[j] > max) return {j - i, false, 0};
    cp = cp << 6 | (s[j] & 0x3Fu);
  }
  return {j - i, true, cp};
}

// UTF-16 text as UTF-8, byte by byte through put(char). A surrogate pair is
// one character; an unpaired surrogate becomes U+FFFD, as on Windows.
template <class Put>
void utf16_to_utf8(const char16_t* s, std::size_t n, Put&& put) {
  const auto high = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  const auto low = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    if (cp < 0x80) {
      put(static_cast<char>(cp));
      continue;
    }
    if (high(cp) && i + 1 < n && low(s[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (high(cp) || low(cp)) {
      cp = kReplacementCharacter;
    }
    if (cp < 0x800) {
      put(static_cast<char>(0xC0 | cp >> 6));
    } else if (cp < 0x10000) {
      put(static_cast<char>(0xE0 | cp >> 12));
      put(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    } else {
      put(static_cast<char>(0xF0 | cp >> 18));
      put(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      put(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    }
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace ck::platform
