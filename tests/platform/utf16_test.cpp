// UTF-16 as UTF-8: our one writer of it, and the code-page layer's UTF-8,
// which on Windows is the system's own conversion and so a reference for it.
#include "platform/utf16.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "tests/support/support.h"

namespace ck::platform {
namespace {

using ck::testing::hex;
using ck::testing::hex16;

TEST(Utf16ToUtf8, SurrogatePairsJoinAndUnpairedOnesBecomeTheReplacementCharacter) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {
      {u"a\u007F", "a\x7F"},
      {u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},  // the two-byte range's ends
      {u"\u0800\u7B7E\uFFFF", "\xE0\xA0\x80\xE7\xAD\xBE\xEF\xBF\xBF"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {u"a\xD800", "a\xEF\xBF\xBD"},                            // a high surrogate at the end
      {u"\xD800z", "\xEF\xBF\xBDz"},                            // ... before a character
      {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // the halves the wrong way round
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // a lone high one, then a pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(utf16_to_utf8(c.text)), hex(c.utf8)) << hex16(c.text);
    EXPECT_EQ(hex(wide_to_code_page(CP_UTF8, c.text).value_or("<failed>")), hex(c.utf8)) << hex16(c.text);
  }
}

}  // namespace
}  // namespace ck::platform
