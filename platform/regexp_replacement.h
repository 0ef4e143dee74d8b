// The replacement text of a regular-expression match, written once for the
// engines whose replacing is ours (posix/regexp.cpp, and fallback_regexp.cpp
// where "VBScript.RegExp" is missing); the system class expands its
// replacements itself, the same way.
//
// Portable; everything runs on the GUI thread.
#pragma once

#include <string>
#include <string_view>

namespace ck::platform {

// Appends `replacement` to `out` for one match: "$&" is the whole match,
// "$1".."$9" a group the pattern has ("" when it took no part; one digit
// names the group, so "$12" is group 1 then "2"), "$$" is "$". Any other
// "$", a group the pattern does not have among them, stands for itself.
// `group(g)` gives the text of group g, 0 being the whole match; `groups` is
// how many groups the pattern has.
template <class Group>
void append_replacement(std::u16string& out, std::u16string_view replacement, int groups, Group&& group) {
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char16_t c = replacement[i];
    if (c == u'$' && i + 1 < replacement.size()) {
      const char16_t next = replacement[i + 1];
      if (next == u'$') {
        out += u'$';
        ++i;
        continue;
      }
      if (next == u'&') {
        out += group(0);
        ++i;
        continue;
      }
      if (next >= u'1' && next <= u'9' && next - u'0' <= groups) {
        out += group(next - u'0');
        ++i;
        continue;
      }
    }
    out += c;
  }
}

}  // namespace ck::platform
