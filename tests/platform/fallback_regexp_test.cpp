// Our own matcher, the Windows build's stand-in for a missing
// "VBScript.RegExp". Each case is written out with what it must find; on
// Linux the same cases also run through the PCRE2 engine of the regexp
// class, so the two engines keep to one set of rules.
#include "platform/fallback_regexp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/regexp.h"

namespace ck::platform {
namespace {

struct Flags {
  bool ignore_case = true;
  bool multiline = true;
  bool global = true;
};

// "value@index[group|group]" per match, space-separated; units outside
// printable ASCII as \uXXXX.
std::string render(const MatchCollection* matches) {
  if (!matches) return "<failed>";
  auto text = [](const std::u16string& value) {
    std::string out;
    for (char16_t c : value) {
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
        out += buffer;
      }
    }
    return out;
  };
  std::string out;
  for (long i = 0; i < matches->count(); ++i) {
    const auto match = matches->item(i);
    if (i) out += ' ';
    out += text(match->value()) + "@" + std::to_string(match->first_index());
    const auto groups = match->submatches();
    if (groups->count() == 0) continue;
    out += '[';
    for (long g = 0; g < groups->count(); ++g) out += (g ? "|" : "") + text(*groups->item(g));
    out += ']';
  }
  return out;
}

std::string run_fallback(const std::u16string& pattern, Flags flags, const std::u16string& subject) {
  FallbackRegExp re;
  re.pattern = pattern;
  re.ignore_case = flags.ignore_case;
  re.multiline = flags.multiline;
  re.global = flags.global;
  return render(re.execute(subject).get());
}

struct Case {
  std::u16string pattern;
  std::u16string subject;
  std::string expected;
  Flags flags = {};
};

const Case kCases[] = {
    // The charset pattern of response decoding.
    {u"<meta.+?charset=[^\\w]?([-\\w]+)",
     u"<html><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><meta charset=gbk>",
     "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8@6[utf-8] <meta charset=gbk@73[gbk]"},
    {u"<meta.+?charset=[^\\w]?([-\\w]+)", u"<meta name=x>\r\n<p>charset=utf-8</p>", ""},
    {u"<meta.+?charset=[^\\w]?([-\\w]+)", u"<meta charset=\"GB2312\">", "<meta charset=\"GB2312@0[GB2312]"},
    // Greedy and lazy repeats, alternation in order.
    {u"a.*b", u"axbxb", "axbxb@0"},
    {u"a.*?b", u"axbxab", "axb@0 ab@4"},
    {u"ab|a", u"abc", "ab@0"},
    {u"a|ab", u"abc", "a@0"},
    {u"a{2}", u"aaaaa", "aa@0 aa@2"},
    {u"a{2,}", u"aaaaa", "aaaaa@0"},
    {u"a{1,2}?", u"aaa", "a@0 a@1 a@2"},
    {u"x{2,3}y", u"xxxxy", "xxxy@1"},
    {u"a{,2}", u"a{,2}", "a{,2}@0"},  // not a count: literal characters
    {u"a{x}", u"a{x}", "a{x}@0"},
    // Classes.
    {u"[a-c]+", u"xabcd", "abc@1"},
    {u"[^a-c]+", u"abxyc", "xy@2"},
    {u"[-\\w]+", u"utf-8\"", "utf-8@0"},
    {u"[\\d.]+", u"v1.25x", "1.25@1"},
    {u"[a\\-z]+", u"a-z b", "a-z@0"},
    {u"[\\w-]+", u"a-b c", "a-b@0 c@4"},
    {u"[A-Z]+", u"abC1", "abC@0"},
    {u"[A-Z]+", u"abC1", "C@2", {.ignore_case = false}},
    {u"[^a]", u"Ab", "b@1"},
    // Escapes.
    {u"\\s+", u"a \t\r\nb", " \\u0009\\u000D\\u000A@1"},
    {u"\\S+", u"ab cd", "ab@0 cd@3"},
    {u"\\d\\D", u"1a22b", "1a@0 2b@3"},
    {u"\\w+", u"\u4E2Dab_1\u4E2D", "ab_1@1"},
    {u"\\W", u"a\u4E2D", "\\u4E2D@1"},
    {u"\\u4e2d", u"a\u4E2D", "\\u4E2D@1"},
    {u"\\x41\\t", u"A\t", "A\\u0009@0"},
    {u"a\\.b\\\\", u"axb a.b\\", "a.b\\@4"},
    {u"\\bab\\b", u"cab ab", "ab@4"},
    {u"\\Bb", u"ab b", "b@1"},
    // Groups and lookaheads.
    {u"(a)|(b)", u"b", "b@0[|b]"},
    {u"((a)b)+", u"abab", "abab@0[ab|a]"},
    {u"(?:ab)+(c)", u"ababc", "ababc@0[c]"},
    {u"a(?=b)", u"acab", "a@2"},
    {u"a(?!b)", u"abac", "a@2"},
    {u"(?:a*)*b", u"aab", "aab@0"},  // a repeat of what can match nothing ends
    {u"(?:a?)+$", u"aa", "aa@0 @2"},
    // Line breaks and anchors.
    {u"^\\w", u"ab\r\ncd\ref\ngh", "a@0 c@4 e@7 g@10"},
    {u"\\w$", u"ab\r\ncd\ref\ngh", "b@1 d@5 f@8 h@11"},
    {u"^\\w", u"ab\r\ncd", "a@0", {.multiline = false}},
    {u"\\w$", u"ab\r\ncd\n", "", {.multiline = false}},
    {u"a.b", u"a\rb a\nb a-b", "a-b@8"},
    // Empty matches step on.
    {u"a*", u"baac", "@0 aa@1 @3 @4"},
    {u"^", u"a\r\nb\nc", "@0 @3 @5"},
    {u"^", u"a\n", "@0"},  // no line after a final line break
    {u"x*", u"", "@0"},
    // Global off and case.
    {u"b", u"abcb", "b@1", {.global = false}},
    {u"ABC", u"xabc", "abc@1"},
    {u"ABC", u"xabc", "", {.ignore_case = false}},
    {u"\u0391\u00C9\u0416", u"\u03B1\u00E9\u0436", "\\u03B1\\u00E9\\u0436@0"},
};

class FallbackRegExpTest : public ::testing::Test {
 protected:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(FallbackRegExpTest, FindsWhatThePatternLanguageSays) {
  for (const auto& c : kCases) {
    EXPECT_EQ(run_fallback(c.pattern, c.flags, c.subject), c.expected) << "case index " << (&c - kCases);
#ifndef _WIN32
    auto re = create_object<RegExp>();
    ASSERT_NE(re, nullptr);
    re->set_pattern(c.pattern);
    re->put_property("IgnoreCase", c.flags.ignore_case);
    re->put_property("Multiline", c.flags.multiline);
    re->put_property("Global", c.flags.global);
    EXPECT_EQ(render(re->execute(c.subject).get()), c.expected) << "PCRE2, case index " << (&c - kCases);
#endif
  }
}

TEST_F(FallbackRegExpTest, InvalidPatternsFail) {
  const std::u16string invalid[] = {u"(", u"a)", u"[z-a]", u"*", u"a{2,1}", u"a**", u"[abc", u"a|*", u"(?", u"\\",
                                    // beyond this engine: back-references and named groups
                                    u"(a)\\1", u"(?<x>a)"};
  for (const auto& pattern : invalid) {
    FallbackRegExp re;
    re.pattern = pattern;
    EXPECT_EQ(re.execute(u"abc"), nullptr) << "pattern index " << (&pattern - invalid);
    EXPECT_EQ(re.replace(u"abc", u"x"), std::nullopt) << "pattern index " << (&pattern - invalid);
  }
}

// No pattern can hang the program: exponential backtracking and huge
// counted repeats fail, and the object works on afterwards.
TEST_F(FallbackRegExpTest, RunawayPatternsFail) {
  const auto start = std::chrono::steady_clock::now();
  FallbackRegExp re;
  re.pattern = u"(a+)+$";
  const std::u16string subject = std::u16string(40, u'a') + u"!";
  EXPECT_EQ(re.execute(subject), nullptr);
  EXPECT_EQ(re.replace(subject, u"x"), std::nullopt);
  EXPECT_EQ(render(re.execute(u"aa!aa").get()), "aa@3[aa]");
  re.pattern = u"((a{1000}){1000}){1000}";
  EXPECT_EQ(re.execute(u"a"), nullptr);
  // Nesting is bounded too, rather than the stack.
  re.pattern = std::u16string(100, u'(') + u"a" + std::u16string(100, u')');
  EXPECT_EQ(re.execute(u"a")->count(), 1);
  re.pattern = std::u16string(100'000, u'(') + u"a" + std::u16string(100'000, u')');
  EXPECT_EQ(re.execute(u"a"), nullptr);
  // Not a timing assertion, only a guard against an endless run.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(FallbackRegExpTest, PatternAndFlagChangesAreSeen) {
  FallbackRegExp re;
  re.pattern = u"^b";
  EXPECT_EQ(render(re.execute(u"a\nB").get()), "");
  re.multiline = true;
  re.ignore_case = true;
  EXPECT_EQ(render(re.execute(u"a\nB").get()), "B@2");
  re.pattern = u"a";
  EXPECT_EQ(render(re.execute(u"a\nB").get()), "a@0");
}

}  // namespace
}  // namespace ck::platform
