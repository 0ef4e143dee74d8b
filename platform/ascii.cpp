/*
 * Implements the ASCII case comparisons and the blank trimming, plus the HTTP token test, which
 * serves narrow and UTF-16 text through one template.
 */
#include "platform/ascii.h"

#include <algorithm>

namespace ck::platform {
namespace {

// Characters a token may not contain. Space and control characters are already excluded by the
// range check.
constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={}";

template <class Char>
bool token(std::basic_string_view<Char> text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](Char c) {
    // A unit outside 0x21..0x7E fails before the narrowing cast, so the cast never turns a wide
    // unit into a separator.
    return c > 0x20 && c < 0x7F && kSeparators.find(static_cast<char>(c)) == std::string_view::npos;
  });
}

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool equals_ignoring_ascii_case(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return ascii_lower(x) == ascii_lower(y); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix is false without any comparison.
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// Only space and tab are removed; the full-width space and every other byte stay. The result is a
// view into the caller's text.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_http_token(std::string_view text) { return token(text); }
bool is_http_token(std::u16string_view text) { return token(text); }

}  // namespace ck::platform
