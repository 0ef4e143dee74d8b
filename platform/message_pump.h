// "Process pending window messages", as the web layer calls it.
//
// The web layer must not know the window's toolkit, so the window installs
// its toolkit's real pump (message_pump.cpp in each toolkit's folder) at
// start-up; until then (and in tests without a window) it is a no-op.
// Every call is counted so tests can show where the exchange yields.
// Everything runs on the GUI thread; nothing here is locked.
#pragma once

#include <cstdint>

namespace ck::platform {

using MessagePump = void (*)();

// message_pump.cpp, both builds
void install_message_pump(MessagePump pump);  // nullptr restores the no-op
void process_pending_messages();
std::uint64_t pending_message_calls();  // calls made so far

}  // namespace ck::platform
