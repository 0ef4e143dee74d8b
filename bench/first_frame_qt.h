// The stopwatch of the Qt start-up probes: the wall-clock time (ns since the
// epoch, CLOCK_REALTIME) at which a window's first frame is on screen, as
// bench/app_idle.sh reads it.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace ck::bench {

inline long long realtime_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The first paint of the window; the frame is on screen once the event loop
// comes round again (the backing store is flushed right after the paint).
// Prints the time and quits.
class FirstFrame : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [] {
        std::printf("first_frame_ns %lld\n", realtime_ns());
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace ck::bench
