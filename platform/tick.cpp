#include "platform/tick.h"

#include <algorithm>

namespace ck::platform {
namespace {

constexpr std::int64_t kMiddle = 500;

}  // namespace

std::int64_t wall_clock_second(std::int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

std::int64_t delay_to_next_tick(std::int64_t now_ms, std::int64_t last_second) {
  // The first second after `last_second` whose middle is still ahead.
  const std::int64_t now_second = wall_clock_second(now_ms);
  const std::int64_t ahead = now_ms - now_second * 1000 < kMiddle ? now_second : now_second + 1;
  return std::max(last_second + 1, ahead) * 1000 + kMiddle - now_ms;
}

}  // namespace ck::platform
