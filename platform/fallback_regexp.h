// Our own regular-expression engine, for a Windows whose "VBScript.RegExp"
// cannot be created (VBScript switched off or removed). It follows the rules
// of platform/regexp.h for the part of the pattern language the program
// uses: literal characters; classes [...] with ranges and negation; the
// escapes \d \D \w \W \s \S \b \B \t \n \r \f \v \xhh \uhhhh (any other
// escaped character stands for itself); "."; groups (...) and (?:...);
// lookaheads (?=...) and (?!...); alternation; the quantifiers * + ? {n}
// {n,} {n,m}, greedy or lazy (a trailing "?"); the anchors ^ and $.
// Back-references are not offered: a pattern with one is refused as invalid,
// as is one whose groups nest more than 200 deep.
//
// Case folding covers ASCII, Latin-1, Greek and Cyrillic letters. "." never
// matches CR or LF; with Multiline, "^" and "$" also match at line breaks
// (CR, LF or CR LF), without it only at the subject's very start and end.
// The subject is read one UTF-16 unit at a time.
//
// It is a backtracking matcher with a budget of steps per run that grows
// with the subject; a run that spends it fails as an invalid pattern would,
// so no pattern or subject can hang the program. Portable code, tested on
// every platform; only the Windows build runs it in the program.
//
// Everything runs on the GUI thread; nothing here is locked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/regexp.h"

namespace ck::platform {

class FallbackRegExp {
 public:
  FallbackRegExp();
  ~FallbackRegExp();
  FallbackRegExp(const FallbackRegExp&) = delete;
  FallbackRegExp& operator=(const FallbackRegExp&) = delete;

  // The system class's defaults: all off.
  bool ignore_case = false;
  bool multiline = false;
  bool global = false;
  std::u16string pattern;

  // As RegExp::execute and RegExp::replace: nullptr / empty optional when the
  // pattern is invalid or a run spends its budget.
  std::shared_ptr<MatchCollection> execute(std::u16string_view subject);
  std::optional<std::u16string> replace(std::u16string_view subject, std::u16string_view replacement);

  struct Program;  // a compiled pattern; opaque outside the engine

 private:
  // The compiled form of (pattern, ignore_case, multiline), remade when one
  // of them changes; null when the pattern does not compile.
  const Program* compile();

  std::unique_ptr<Program> program_;
  bool compiled_ = false;
  std::u16string compiled_pattern_;
  bool compiled_ignore_case_ = false;
  bool compiled_multiline_ = false;
};

}  // namespace ck::platform
