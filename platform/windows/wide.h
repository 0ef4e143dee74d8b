// Our UTF-16 strings (char16_t) and the platform's wide strings (wchar_t) are
// the same 16-bit units on Windows; these casts cross between the two, and
// are the only place that says so. Internal to the Windows code.
#pragma once

namespace ck::platform::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units on Windows");

inline const wchar_t* wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline wchar_t* wide(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
inline const char16_t* units(const wchar_t* s) { return reinterpret_cast<const char16_t*>(s); }
inline char16_t* units(wchar_t* s) { return reinterpret_cast<char16_t*>(s); }

}  // namespace ck::platform::windows
