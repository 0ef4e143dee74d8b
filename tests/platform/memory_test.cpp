// The byte search under the text layer's cutting, on both builds: memmem on
// Linux, the string search on Windows, with one answer.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ck::platform {
namespace {

using namespace std::string_view_literals;
constexpr std::size_t npos = std::string_view::npos;

TEST(FindBytes, FindsTheFirstCopyByteForByte) {
  const std::string big = std::string(1 << 20, 'a') + "ab";
  struct Case {
    std::string_view hay, needle;
    std::size_t at;
  } cases[] = {
      {"", "", 0},
      {{}, {}, 0},  // views without storage
      {"abc", "", 0},
      {"", "a", npos},
      {"ab", "abc", npos},
      {"abcabc", "bc", 1},
      {"abcabc", "cb", npos},
      {"xxab", "ab", 2},                    // at the very end
      {"a\0b\0c"sv, "\0c"sv, 3},            // NUL bytes are bytes
      {"\xB2\xE2\xCA\xD4", "\xE2\xCA", 1},  // GBK: no regard for characters here
      {"ABC", "abc", npos},                 // no case folding
      {big, "ab", std::size_t{1} << 20},
  };
  for (const auto& c : cases) EXPECT_EQ(find_bytes(c.hay, c.needle), c.at) << c.hay.substr(0, 16) << " / " << c.needle;
}

}  // namespace
}  // namespace ck::platform
