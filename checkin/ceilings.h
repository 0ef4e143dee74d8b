// What the run keeps of any one answer and how long any one exchange may
// take. The service's answers are a few kilobytes; a larger or slower one is
// a fault or an attack, and ends that exchange as a failed one. Internal to
// checkin/.
#pragma once

#include <cstddef>

namespace ck::ceilings {

inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;  // 1 MiB
inline constexpr int kExchangeSeconds = 60;

}  // namespace ck::ceilings
