// Code-page conversion with the behaviour of the Windows functions
// MultiByteToWideChar / WideCharToMultiByte. Code page 0 is taken as 936 on
// both builds, whatever the machine's ANSI code page is. Everything runs on
// the GUI thread; nothing here is locked.
//
// Code pages: 936 (GBK), 65001 (UTF-8) and 0 (the ANSI code page, which is
// 936 here); any other code page fails. A character the target code page
// cannot represent becomes "?"; neither build maps it to a look-alike.
//
// Invalid input, decided by our rules on both builds:
// - GBK: a lead byte (81-FE) with a trail byte (40-FE, not 7F) that the table
//   leaves undefined gives one U+FFFD for the pair; a lead byte without a
//   trail byte, and 0xFF, give U+FFFD and the next byte is read anew.
// - UTF-8: one U+FFFD per maximal ill-formed subpart (overlong forms,
//   encoded surrogates, above U+10FFFF, stray or missing continuation bytes).
// - UTF-16 to GBK: an unpaired surrogate, and a supplementary character (one
//   for the pair), become the default character; to UTF-8 an unpaired
//   surrogate becomes U+FFFD.
// The builds differ in two places (docs/windows-platform.md): Windows maps
// GBK's user-defined areas to private-use characters and back, where the
// Linux table leaves them undefined; Windows honours WC_COMPOSITECHECK,
// where the Linux build ignores every flag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace ck::platform {

// <windows.h> defines CP_ACP, CP_UTF8 and WC_COMPOSITECHECK as macros of the
// same values; in a file that includes it first, its macros serve.
#ifndef CP_ACP
inline constexpr unsigned CP_ACP = 0;
#endif
inline constexpr unsigned CP_GBK = 936;
#ifndef CP_UTF8
inline constexpr unsigned CP_UTF8 = 65001;
#endif
#ifndef WC_COMPOSITECHECK
inline constexpr std::uint32_t WC_COMPOSITECHECK = 0x200;
#endif

// posix/codepage.cpp, windows/codepage.cpp

// src_len -1 converts up to and including the first zero byte/unit.
// dst_len 0 asks for the size needed (in units / bytes); otherwise at most
// dst_len are written. Returns the count written (or needed), 0 on failure
// (a buffer too small, src_len 0, an unknown code page). default_char (one
// character, "?" when null) and used_default_char serve code page 936; for
// 65001 both must be null, as on Windows.
int MultiByteToWideChar(unsigned code_page, std::uint32_t flags, const char* src, int src_len, char16_t* dst,
                        int dst_len);
int WideCharToMultiByte(unsigned code_page, std::uint32_t flags, const char16_t* src, int src_len, char* dst,
                        int dst_len, const char* default_char, bool* used_default_char);

// Whole-string helpers for the edges of a layer (widgets, the HTTP and
// regular-expression engines, file names, COM strings). "ANSI" is the ANSI
// code page, i.e. GBK.
std::u16string ansi_to_wide(std::string_view text);   // COM string from Text
std::u16string utf8_to_wide(std::string_view utf8);   // UTF-16 of UTF-8 (whole bodies)
Text wide_to_ansi(std::u16string_view wide);          // Text from COM string, "?" for the unrepresentable
std::string gbk_to_utf8_edge(std::string_view text);  // GBK -> UTF-8 (widgets, file names, the HTTP layer)
Text utf8_to_gbk_edge(std::string_view utf8);         // UTF-8 -> GBK, "?" for the unrepresentable

// codepage.cpp, both builds
// UTF-16 as bytes of code page 936 or 65001, every unit kept (zeros too),
// "?" for what GBK cannot spell; nullopt when the text is too long for one
// call of WideCharToMultiByte.
std::optional<std::string> wide_to_code_page(unsigned code_page, std::u16string_view wide);

// posix/codepage.cpp, windows/codepage.cpp
// One of the system's own non-ASCII literals, written in UTF-8 source, as
// GBK Text. Callers convert once and keep the result.
Text gbk_literal(std::string_view utf8);

}  // namespace ck::platform
