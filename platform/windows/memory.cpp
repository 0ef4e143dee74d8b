// Large pages on Windows: none. Windows hands them out only to a process
// that holds the privilege to lock memory, which an ordinary user's program
// does not; the hint has nothing to ask for here.
#include "platform/memory.h"

namespace ck::platform {

void advise_large_pages(void*, std::size_t) {}

// The Windows C library has no memmem.
std::size_t find_bytes(std::string_view hay, std::string_view needle) { return hay.find(needle); }

}  // namespace ck::platform
