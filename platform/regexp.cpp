// The value objects a match hands out (SubMatches, Match, MatchCollection):
// plain copies of what the engine found, the same on every platform.
#include "platform/regexp.h"

#include <utility>

namespace ck::platform {

SubMatches::SubMatches(std::vector<std::u16string> groups) : groups_(std::move(groups)) {}
long SubMatches::count() const { return static_cast<long>(groups_.size()); }
std::optional<std::u16string> SubMatches::item(long index) const {
  if (index < 0 || index >= count()) return std::nullopt;
  return groups_[static_cast<std::size_t>(index)];
}

Match::Match(std::u16string value, long first_index, std::shared_ptr<SubMatches> submatches)
    : value_(std::move(value)), first_index_(first_index), submatches_(std::move(submatches)) {}
const std::u16string& Match::value() const { return value_; }
long Match::first_index() const { return first_index_; }
std::shared_ptr<SubMatches> Match::submatches() const { return submatches_; }

MatchCollection::MatchCollection(std::vector<std::shared_ptr<Match>> matches) : matches_(std::move(matches)) {}
long MatchCollection::count() const { return static_cast<long>(matches_.size()); }
std::shared_ptr<Match> MatchCollection::item(long index) const {
  if (index < 0 || index >= count()) return nullptr;
  return matches_[static_cast<std::size_t>(index)];
}

}  // namespace ck::platform
