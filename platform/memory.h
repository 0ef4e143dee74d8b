// Room for whole bodies.
//
// A block of many megabytes comes fresh from the system on every allocation,
// and the system hands it over one 4 KiB page fault at a time: filling a
// 40 MiB buffer that way costs three times what filling warm memory does.
// Backed by large pages, the same block takes a fault per 2 MiB instead.
//
// Everything runs on the GUI thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace ck::platform {

// posix/memory.cpp, windows/memory.cpp
// Asks the system to back [data, data + size) with large pages where it can.
// Only for blocks of several megabytes; a hint, with no effect on the
// contents and nothing to report when the system declines.
void advise_large_pages(void* data, std::size_t size);

// inline, both builds
// Reserves room for `capacity` elements in `buffer` (a string or vector) and
// gives a large reservation the hint above before anything touches it: the
// contents move into the new room only after the hint.
template <class Buffer>
void reserve_large(Buffer& buffer, std::size_t capacity) {
  if (capacity <= buffer.capacity()) return;
  Buffer grown;
  grown.reserve(capacity);
  advise_large_pages(grown.data(), grown.capacity() * sizeof(*grown.data()));
  grown.insert(grown.end(), buffer.begin(), buffer.end());
  buffer.swap(grown);
}

// Where `needle` first occurs in `hay`, byte for byte (std::string_view::npos
// when nowhere; an empty needle is at 0). As string_view::find, but through
// the C library's memmem where it has one, which is several times faster on
// bodies of megabytes.
std::size_t find_bytes(std::string_view hay, std::string_view needle);

}  // namespace ck::platform
