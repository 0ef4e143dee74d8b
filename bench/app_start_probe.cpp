// The program's window with a stopwatch: prints the wall-clock time (ns since
// the epoch, CLOCK_REALTIME) at which the first frame of the window has been
// painted and flushed, then quits. bench/app_idle.sh compares it with the
// moment it started the process, so the figure covers loading the program and
// its libraries as well as building the window.
#include <QApplication>

#include "app/qt/main_window.h"
#include "first_frame_qt.h"
#include "platform/qt/message_pump.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ck::platform::qt::install_qt_message_pump();
  ck::MainWindow window;
  ck::bench::FirstFrame first_frame;
  window.installEventFilter(&first_frame);
  window.show();
  return application.exec();
}
