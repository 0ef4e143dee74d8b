// The portable half of autostart_entry_name(): each platform hands over the
// bytes of the folder's canonical spelling.
#pragma once

#include <string>

namespace ck::platform {

// "vipcheckin-" and the 16 hex digits of FNV-1a 64 over `folder_bytes`.
std::string autostart_name_of_key(const std::string& folder_bytes);

}  // namespace ck::platform
