/*
 * Hashes a folder's bytes with 64-bit FNV-1a and prints the hash after the prefix. The %016llx
 * format pads with zeros, so the name always ends in exactly 16 lowercase hex digits.
 */
#include "platform/autostart_name.h"

#include <cstdint>
#include <cstdio>

namespace ck::platform {

std::string autostart_name_of_key(const std::string& folder_bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : folder_bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("vipcheckin-") + hex;
}

}  // namespace ck::platform
