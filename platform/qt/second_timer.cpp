#include "platform/qt/second_timer.h"

#include <algorithm>
#include <chrono>

#include "platform/tick.h"

namespace ck::platform::qt {
namespace {

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

SecondTimer::SecondTimer(QObject* parent) : QObject(parent), timer_(this) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void SecondTimer::start() {
  last_second_ = wall_clock_second(wall_clock_ms()) - 1;
  arm();
}

void SecondTimer::stop() { timer_.stop(); }

void SecondTimer::arm() {
  // The next tick falls in a second after the last one handled, so an early
  // wake-up never brings the same second round again; a clock stepped back
  // costs at most one two-second gap.
  const std::int64_t delay = delay_to_next_tick(wall_clock_ms(), last_second_);
  timer_.start(static_cast<int>(std::clamp<std::int64_t>(delay, 0, 2000)));
}

void SecondTimer::tick() {
  last_second_ = wall_clock_second(wall_clock_ms());
  arm();  // re-armed first, so a handler that stops the timer keeps it stopped
  if (handler_) handler_();
}

}  // namespace ck::platform::qt
