/*
 * Holds the one installed pump in a global and counts every call to process_pending_messages, pump
 * or not.
 */
#include "platform/message_pump.h"

namespace ck::platform {
namespace {
MessagePump g_pump = nullptr;
std::uint64_t g_calls = 0;
}  // namespace

void install_message_pump(MessagePump pump) { g_pump = pump; }

void process_pending_messages() {
  ++g_calls;
  if (g_pump) g_pump();
}

std::uint64_t pending_message_calls() { return g_calls; }

}  // namespace ck::platform
