// Large pages on Linux: madvise(MADV_HUGEPAGE) over the whole 2 MiB pages
// inside a block of 4 MiB or more, where the kernel offers transparent huge
// pages; elsewhere the hint does nothing.
#include "platform/memory.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ck::platform {

void advise_large_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Below this, blocks come from the heap and are used again warm.
  constexpr std::size_t kLarge = std::size_t{4} << 20;
  constexpr std::uintptr_t kPage = std::uintptr_t{2} << 20;
  if (!data || size < kLarge) return;
  // Only whole 2 MiB pages inside the block can be large ones.
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (start + size) & ~(kPage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

std::size_t find_bytes(std::string_view hay, std::string_view needle) {
  // memmem wants real pointers, which an empty view need not hold.
  if (needle.empty()) return 0;
  if (needle.size() > hay.size()) return std::string_view::npos;
  const void* hit = ::memmem(hay.data(), hay.size(), needle.data(), needle.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data()) : std::string_view::npos;
}

}  // namespace ck::platform
