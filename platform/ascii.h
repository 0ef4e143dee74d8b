// Small ASCII helpers every layer uses on protocol texts: header names,
// schemes, charset names, ProgIDs. Only the letters A-Z and a-z fold; every
// other byte or unit (GBK bytes included) compares exactly.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <string_view>

namespace ck::platform {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char16_t ascii_lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool equals_ignoring_ascii_case(std::u16string_view a, std::u16string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

// Without leading and trailing blanks (space and tab).
std::string_view trim_blanks(std::string_view text);

// An HTTP token (a method or header name): not empty, visible ASCII only,
// none of the separators ()<>@,;:\"/[]?={}.
bool is_http_token(std::string_view text);
bool is_http_token(std::u16string_view text);

}  // namespace ck::platform
