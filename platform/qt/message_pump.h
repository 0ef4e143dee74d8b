// The real "process pending window messages": Qt's event processing.
//
// Everything runs on the GUI thread; nothing here is locked.
#pragma once

namespace ck::platform::qt {

// Installs the Qt pump into platform/message_pump.h. Each call then runs
// QCoreApplication::processEvents(), and does nothing while no
// QCoreApplication exists.
void install_qt_message_pump();

}  // namespace ck::platform::qt
