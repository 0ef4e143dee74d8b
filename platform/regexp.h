// The regular-expression class (ProgID "VBScript.RegExp").
//
// "^" and "$" match at line breaks (CR, LF or CR LF) when Multiline is on,
// at the subject's very start and end only when it is off; "." never
// matches CR or LF; FirstIndex counts UTF-16 units of the subject. Strings
// are COM strings (UTF-16). A failing call returns an empty value and
// changes nothing. Multiline and Global start off. IgnoreCase starts on in
// the Linux build and off in the system's class and our matcher, so every
// caller sets it.
//
// On Windows the system's class does the work; where it cannot be created
// (VBScript switched off or removed), our own matcher
// (platform/fallback_regexp.h) takes its place under the same rules. Our
// engines (the Linux build's and that matcher) give a match up after a
// bounded amount of work and fail as an invalid pattern would, so no
// pattern can hang them; the system's class has no such bound. Where the
// engines differ otherwise (a surrogate pair under ".", case folding beyond
// ASCII, what an empty match does under Wine): docs/windows-platform.md.
//
// Everything runs on the GUI thread; nothing here is locked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"

namespace ck::platform {

// regexp.cpp, both builds
// The plain results a match hands out.
class SubMatches : public ComObject {
 public:
  static constexpr std::string_view kProgId = "VBScript.SubMatches";
  explicit SubMatches(std::vector<std::u16string> groups);
  long count() const;
  std::optional<std::u16string> item(long index) const;  // empty for an index out of range

 private:
  std::vector<std::u16string> groups_;
};

class Match : public ComObject {
 public:
  static constexpr std::string_view kProgId = "VBScript.Match";
  Match(std::u16string value, long first_index, std::shared_ptr<SubMatches> submatches);
  const std::u16string& value() const;
  long first_index() const;
  std::shared_ptr<SubMatches> submatches() const;

 private:
  std::u16string value_;
  long first_index_;
  std::shared_ptr<SubMatches> submatches_;
};

class MatchCollection : public ComObject {
 public:
  static constexpr std::string_view kProgId = "VBScript.MatchCollection";
  explicit MatchCollection(std::vector<std::shared_ptr<Match>> matches);
  long count() const;
  std::shared_ptr<Match> item(long index) const;  // nullptr for an index out of range

 private:
  std::vector<std::shared_ptr<Match>> matches_;
};

// posix/regexp.cpp, windows/regexp.cpp
class RegExp : public ComObject {
 public:
  static constexpr std::string_view kProgId = "VBScript.RegExp";

  RegExp();
  ~RegExp() override;

  // True when the system's own class (Windows' "VBScript.RegExp") answers;
  // false when one of our engines does.
  bool system_class() const;

  // Properties by name, as the automation interface writes them:
  // "IgnoreCase", "Multiline", "Global" (compared ignoring ASCII case).
  // Any other name fails and changes nothing.
  bool put_property(std::string_view name, bool value);

  bool ignore_case() const;
  bool multiline() const;
  bool global() const;
  void set_pattern(std::u16string pattern);
  const std::u16string& pattern() const;

  // nullptr when the pattern is invalid or one of our engines gives the
  // match up (see above).
  std::shared_ptr<MatchCollection> execute(std::u16string_view subject);
  // "$1".."$9", "$&" and "$$" in the replacement; empty optional when the
  // pattern is invalid.
  std::optional<std::u16string> replace(std::u16string_view subject, std::u16string_view replacement);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ck::platform
