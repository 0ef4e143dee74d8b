// The UTF-8 rule every conversion of ours keeps, written once: how far an
// ill-formed sequence reaches (the bytes one U+FFFD stands for). Inline,
// because the code-page layers run it once per character of whole response
// bodies.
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

}  // namespace ck::platform
