/*
 * Hands the shared message-pump hook a function that runs Qt's event processing.
 */
#include "platform/qt/message_pump.h"

#include <QCoreApplication>

#include "platform/message_pump.h"

namespace ck::platform::qt {
namespace {

void pump() {
  // The check lets the pump run before the application object exists or after it is gone.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

void install_qt_message_pump() { install_message_pump(&pump); }

}  // namespace ck::platform::qt
