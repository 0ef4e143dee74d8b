// The byte-stream object's code pages on Linux: GBK and UTF-8 through our
// code-page layer, the others through iconv.
#include "platform/charset_native.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <span>

#include "platform/codepage.h"
#include "platform/utf16.h"

namespace ck::platform {
namespace {

const char* iconv_name(unsigned code_page) {
  switch (code_page) {
    case 54936: return "GB18030";
    case 950: return "CP950";
    case 28591: return "ISO-8859-1";
    case 1252: return "CP1252";
    case 20127: return "ASCII";
  }
  return nullptr;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Runs iconv over the whole input. `on_bad` is called for an invalid or
// incomplete sequence at the input pointer and returns how many input bytes
// to step over (after appending its own replacement to `out`).
template <class OnBad>
bool run_iconv(iconv_t cd, std::string_view in, std::string& out, OnBad on_bad) {
  char* ip = const_cast<char*>(in.data());
  std::size_t il = in.size();
  char buf[4096];
  while (il > 0) {
    char* op = buf;
    std::size_t ol = sizeof buf;
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, static_cast<std::size_t>(op - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return false;
    const std::size_t step = std::min(il, on_bad(std::string_view(ip, il)));
    ip += step;
    il -= step;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* op = buf;
  std::size_t ol = sizeof buf;
  iconv(cd, nullptr, nullptr, &op, &ol);  // flush a shift state
  out.append(buf, static_cast<std::size_t>(op - buf));
  return true;
}

std::u16string units_of(std::string_view utf16le) {
  return utf16_le_units(std::span(reinterpret_cast<const std::uint8_t*>(utf16le.data()), utf16le.size()));
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

namespace native {

std::optional<std::u16string> decode_code_page(unsigned code_page, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  if (code_page == CP_UTF8) return utf8_to_wide(bytes);
  if (code_page == CP_GBK) return ansi_to_wide(bytes);
  const char* name = iconv_name(code_page);
  if (!name) return std::nullopt;
  Iconv cd("UTF-16LE", name);
  if (!cd.ok()) return std::nullopt;
  std::string wide;
  const bool ok = run_iconv(cd.get(), bytes, wide, [&wide](std::string_view) {
    wide.append("\xFD\xFF", 2);  // U+FFFD, one byte at a time
    return std::size_t{1};
  });
  if (!ok) return std::nullopt;
  return units_of(wide);
}

std::optional<std::string> encode_code_page(unsigned code_page, std::u16string_view text) {
  if (text.empty()) return std::string();
  if (code_page == CP_UTF8 || code_page == CP_GBK) return wide_to_code_page(code_page, text);
  const char* name = iconv_name(code_page);
  if (!name) return std::nullopt;
  Iconv cd(name, "UTF-16LE");
  if (!cd.ok()) return std::nullopt;
  const Bytes wide = utf16_le_bytes(text);
  std::string out;
  const bool ok = run_iconv(cd.get(), std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size()), out,
                            [&out](std::string_view rest) {
                              // Not representable (or an unpaired surrogate): "?" for the character.
                              out += '?';
                              if (rest.size() >= 4) {
                                const auto u = static_cast<char16_t>(static_cast<unsigned char>(rest[0]) |
                                                                     static_cast<unsigned char>(rest[1]) << 8);
                                const auto v = static_cast<char16_t>(static_cast<unsigned char>(rest[2]) |
                                                                     static_cast<unsigned char>(rest[3]) << 8);
                                if (is_high(u) && is_low(v)) return std::size_t{4};
                              }
                              return std::size_t{2};
                            });
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace native
}  // namespace ck::platform
