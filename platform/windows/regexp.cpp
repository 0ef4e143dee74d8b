// The regular-expression class on Windows: the system's own "VBScript.RegExp"
// driven through its automation interface. A match collection is read out
// whole as soon as Execute returns (Count, then each match's Value,
// FirstIndex and SubMatches), so no automation object outlives the call that
// made it. Where the system's class cannot be created (Windows is retiring
// VBScript, and it can be switched off), our own matcher does the work.
#include "platform/regexp.h"

#include <algorithm>

#include "platform/fallback_regexp.h"
#include "platform/windows/dispatch.h"

namespace ck::platform {
namespace {

using windows::Dispatch;
using windows::Variant;

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::optional<long> read_long(const Dispatch& object, const wchar_t* name) {
  Variant v;
  if (!object.get(name, &v)) return std::nullopt;
  return v.as_long();
}

// Item(index) of a collection, as an object.
Dispatch item_object(const Dispatch& collection, long index) {
  Variant v;
  const Variant i = Variant::integer(index);
  if (!collection.get(L"Item", &v, {&i})) return Dispatch();
  return Dispatch::share(v.as_dispatch());
}

std::shared_ptr<SubMatches> read_submatches(const Dispatch& match) {
  std::vector<std::u16string> groups;
  Variant v;
  if (match.get(L"SubMatches", &v)) {
    const Dispatch submatches = Dispatch::share(v.as_dispatch());
    const long count = submatches ? read_long(submatches, L"Count").value_or(0) : 0;
    for (long i = 0; i < count; ++i) {
      Variant group;
      const Variant index = Variant::integer(i);
      // A group that took no part in the match is Empty, which reads as "".
      groups.push_back(submatches.get(L"Item", &group, {&index}) ? group.as_text().value_or(u"") : u"");
    }
  }
  return std::make_shared<SubMatches>(std::move(groups));
}

}  // namespace

struct RegExp::State {
  Dispatch object;
  std::u16string pattern;               // the last Pattern read, for pattern()'s reference
  std::unique_ptr<FallbackRegExp> own;  // only when the system's class is missing
};

RegExp::RegExp() : state_(std::make_unique<State>()) {
  state_->object = Dispatch::create(kProgId);
  if (!state_->object) state_->own = std::make_unique<FallbackRegExp>();
}

RegExp::~RegExp() = default;

bool RegExp::system_class() const { return !state_->own; }

bool RegExp::put_property(std::string_view name, bool value) {
  if (FallbackRegExp* own = state_->own.get()) {
    bool* flag = same_name(name, "IgnoreCase")  ? &own->ignore_case
                 : same_name(name, "Multiline") ? &own->multiline
                 : same_name(name, "Global")    ? &own->global
                                                : nullptr;
    if (flag) *flag = value;
    return flag != nullptr;
  }
  const wchar_t* member = same_name(name, "IgnoreCase")  ? L"IgnoreCase"
                          : same_name(name, "Multiline") ? L"Multiline"
                          : same_name(name, "Global")    ? L"Global"
                                                         : nullptr;
  return member && state_->object.put(member, Variant::boolean(value));
}

namespace {
bool read_bool(const Dispatch& object, const wchar_t* name) {
  Variant v;
  return object.get(name, &v) && v.as_bool().value_or(false);
}
}  // namespace

bool RegExp::ignore_case() const {
  return state_->own ? state_->own->ignore_case : read_bool(state_->object, L"IgnoreCase");
}
bool RegExp::multiline() const {
  return state_->own ? state_->own->multiline : read_bool(state_->object, L"Multiline");
}
bool RegExp::global() const { return state_->own ? state_->own->global : read_bool(state_->object, L"Global"); }

void RegExp::set_pattern(std::u16string pattern) {
  if (state_->own) {
    state_->own->pattern = std::move(pattern);
    return;
  }
  state_->object.put(L"Pattern", Variant::text(pattern));
}

const std::u16string& RegExp::pattern() const {
  if (state_->own) return state_->own->pattern;
  Variant v;
  state_->pattern = state_->object.get(L"Pattern", &v) ? v.as_text().value_or(u"") : u"";
  return state_->pattern;
}

std::shared_ptr<MatchCollection> RegExp::execute(std::u16string_view subject) {
  if (state_->own) return state_->own->execute(subject);
  Variant result;
  const Variant text = Variant::text(subject);
  if (!state_->object.call(L"Execute", {&text}, &result)) return nullptr;
  const Dispatch collection = Dispatch::share(result.as_dispatch());
  if (!collection) return nullptr;
  const auto count = read_long(collection, L"Count");
  if (!count) return nullptr;
  std::vector<std::shared_ptr<Match>> found;
  for (long i = 0; i < *count; ++i) {
    const Dispatch match = item_object(collection, i);
    if (!match) return nullptr;
    Variant value;
    if (!match.get(L"Value", &value)) return nullptr;
    found.push_back(std::make_shared<Match>(value.as_text().value_or(u""), read_long(match, L"FirstIndex").value_or(0),
                                            read_submatches(match)));
  }
  return std::make_shared<MatchCollection>(std::move(found));
}

std::optional<std::u16string> RegExp::replace(std::u16string_view subject, std::u16string_view replacement) {
  if (state_->own) return state_->own->replace(subject, replacement);
  Variant result;
  const Variant text = Variant::text(subject);
  const Variant with = Variant::text(replacement);
  if (!state_->object.call(L"Replace", {&text, &with}, &result)) return std::nullopt;
  return result.as_text();
}

}  // namespace ck::platform
