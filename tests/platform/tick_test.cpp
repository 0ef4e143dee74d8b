// Where the window's one-second timer aims its next tick, for both toolkits.
#include "platform/tick.h"

#include <gtest/gtest.h>

namespace ck::platform {
namespace {

TEST(SecondTimerTick, AimsAtTheMiddleOfTheNextUnseenSecond) {
  struct Case {
    std::int64_t now_ms;
    std::int64_t last_second;
    std::int64_t delay;
  };
  const Case cases[] = {
      {12000, 11, 500},                      // started early in a second: its own middle
      {12499, 11, 1},    {12500, 11, 1000},  // its middle has passed: the next one
      {12503, 12, 997},                      // the usual tick, a little late
      {12499, 12, 1001},                     // woken a little early: never the same second again
      {12900, 12, 600},                      // a late tick still lands in the middle of the next second
      {12100, 20, 9400},                     // the clock stepped back (the timers cap the wait)
      {-1500, -3, 1000},                     // before 1970 the seconds still step forwards
      {-1, -2, 501},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delay_to_next_tick(c.now_ms, c.last_second), c.delay) << c.now_ms << " after second " << c.last_second;
  }
  // The second a tick falls in, which the next tick must come after.
  EXPECT_EQ(wall_clock_second(12999), 12);
  EXPECT_EQ(wall_clock_second(0), 0);
  EXPECT_EQ(wall_clock_second(-1), -1);
  EXPECT_EQ(wall_clock_second(-1000), -1);
  EXPECT_EQ(wall_clock_second(-1001), -2);
}

}  // namespace
}  // namespace ck::platform
