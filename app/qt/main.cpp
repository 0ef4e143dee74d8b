#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include "app/qt/command_entry.h"
#include "app/qt/main_window.h"
#include "app/qt/single_copy.h"
#include "platform/files.h"
#include "platform/qt/message_pump.h"

namespace {

int quit_pipe[2] = {-1, -1};

extern "C" void on_quit_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(quit_pipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the program as closing the window does: the event
// loop returns (after a run in progress) and everything is torn down in
// order. The handler only writes to a pipe that the event loop watches.
void quit_on_signals(QApplication& application) {
  if (::pipe2(quit_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(quit_pipe[0], QSocketNotifier::Read, &application);
  QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QCoreApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Before QApplication: the commands run without a display.
  if (const auto exit_code = ck::run_command_line(argc, argv)) return *exit_code;
  QApplication application(argc, argv);
  // Desktops match the window to vipcheckin.desktop by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("vipcheckin"));
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/vipcheckin/vipcheckin-%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);

  // A second start in this folder only brings the first copy's window to
  // the front; it reads and writes nothing.
  ck::SingleCopy single_copy(ck::platform::program_folder());
  if (!single_copy.claim()) return 0;

  quit_on_signals(application);
  // The web layer yields to the window through this pump during a run.
  ck::platform::qt::install_qt_message_pump();
  ck::MainWindow window;
  single_copy.set_window(&window);
  window.show();
  return application.exec();
}
