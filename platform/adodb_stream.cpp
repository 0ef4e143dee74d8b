/*
 * Implements the stream object in memory. One State holds the open flag, type, mode, position,
 * byte buffer and chosen charset. Each member checks that state first and, on failure, returns
 * false or nullopt without changing it. Text goes through the charset table: write_text encodes
 * and hands the bytes to put, and read_text skips a leading mark at position 0 and decodes the
 * rest. UTF-16 converts here byte by byte; code pages go to the native converter. Both reads take
 * everything from the position to the end and move the position there.
 */
#include "platform/adodb_stream.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/charset_native.h"
#include "platform/memory.h"

namespace ck::platform {
namespace {

// How a charset's bytes become UTF-16 units: converted here for the two UTF-16 byte orders,
// through the native code-page converter for the rest.
enum class Kind { utf16le, utf16be, code_page };

struct Charset {
  std::string_view name;
  Kind kind;
  unsigned code_page;    // for Kind::code_page
  std::string_view bom;  // skipped by read_text at position 0
};

constexpr std::string_view kBomUtf16le = "\xFF\xFE";
constexpr std::string_view kBomUtf16be = "\xFE\xFF";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomGb18030 = "\x84\x31\x95\x33";

// Searched in order by find_charset, and the first entry is the default. Several names share code
// page 936. Only the UTF-16, UTF-8 and GB18030 entries carry a mark for read_text to skip.
constexpr std::array<Charset, 14> kCharsets = {{
    {"Unicode", Kind::utf16le, 0, kBomUtf16le},
    {"UTF-16", Kind::utf16le, 0, kBomUtf16le},
    {"UTF-16LE", Kind::utf16le, 0, kBomUtf16le},
    {"UTF-16BE", Kind::utf16be, 0, kBomUtf16be},
    {"UTF-8", Kind::code_page, 65001, kBomUtf8},
    {"GBK", Kind::code_page, 936, {}},
    {"gb2312", Kind::code_page, 936, {}},  // Windows reads gb2312 as code page 936 too
    {"cp936", Kind::code_page, 936, {}},
    {"GB18030", Kind::code_page, 54936, kBomGb18030},
    {"Big5", Kind::code_page, 950, {}},
    {"ISO-8859-1", Kind::code_page, 28591, {}},
    {"windows-1252", Kind::code_page, 1252, {}},
    {"us-ascii", Kind::code_page, 20127, {}},
    {"ascii", Kind::code_page, 20127, {}},
}};

// Compares only when the lengths match, folding ASCII letters on both sides. A table byte is
// widened as unsigned before folding. An unknown name gives null, which set_charset turns into a
// failure.
const Charset* find_charset(std::u16string_view name) {
  for (const Charset& cs : kCharsets) {
    if (cs.name.size() != name.size()) continue;
    if (std::equal(name.begin(), name.end(), cs.name.begin(), [](char16_t a, char b) {
          return ascii_lower(a) == ascii_lower(static_cast<char16_t>(static_cast<unsigned char>(b)));
        }))
      return &cs;
  }
  return nullptr;
}

// Pairs bytes into units in the given order. An odd trailing byte becomes one U+FFFD: FF FE 41
// read little-endian gives U+FEFF, then U+FFFD.
std::u16string from_utf16_bytes(std::string_view b, bool big_endian) {
  std::u16string out;
  out.reserve(b.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    const auto a = static_cast<unsigned char>(b[i]), c = static_cast<unsigned char>(b[i + 1]);
    out += static_cast<char16_t>(big_endian ? (a << 8 | c) : (c << 8 | a));
  }
  if (b.size() % 2) out += u'\uFFFD';
  return out;
}

// Each unit becomes two bytes, high byte first for big-endian: 0x0041 gives 41 00 little-endian
// and 00 41 big-endian.
std::string to_utf16_bytes(std::u16string_view text, bool big_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

// Empty input never reaches the native converter and decodes to empty text; encode below does the
// same.
std::optional<std::u16string> decode(const Charset& cs, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  if (cs.kind == Kind::code_page) return native::decode_code_page(cs.code_page, bytes);
  return from_utf16_bytes(bytes, cs.kind == Kind::utf16be);
}

std::optional<std::string> encode(const Charset& cs, std::u16string_view text) {
  if (text.empty()) return std::string();
  if (cs.kind == Kind::code_page) return native::encode_code_page(cs.code_page, text);
  return to_utf16_bytes(text, cs.kind == Kind::utf16be);
}

const Charset& default_charset() { return kCharsets[0]; }

}  // namespace

struct AdodbStream::State {
  bool open = false;
  long type = kTypeText;
  long mode = 0;
  std::size_t position = 0;
  Bytes data;
  const Charset* charset = &default_charset();
  std::u16string charset_name = u"Unicode";

  // Only the access bits count. 1 (read) forbids writing, 2 (write) forbids reading, and 0 or 3
  // allow both. The share bits 4, 8 and 16 play no part here.
  bool can_read() const { return (mode & 3) != 2; }
  bool can_write() const { return (mode & 3) != 1; }

  // Overwrites what lies at the position and appends the rest: the stream's
  // bytes are written once, without a zero fill first.
  void put(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The number of existing bytes from the position that get overwritten. The position never
    // exceeds data.size(), so the subtraction cannot wrap. Example: size 5, position 3, 4 bytes
    // written gives 2 overwritten and 2 appended, and the position becomes 7.
    const std::size_t over = std::min(text.size(), data.size() - position);
    std::copy(bytes, bytes + over, data.begin() + static_cast<std::ptrdiff_t>(position));
    if (data.empty()) reserve_large(data, text.size());  // a whole body written at once
    data.insert(data.end(), bytes + over, bytes + text.size());
    position += text.size();
  }
  std::string_view rest() const {
    return std::string_view(reinterpret_cast<const char*>(data.data()) + position, data.size() - position);
  }
};

AdodbStream::AdodbStream() : state_(std::make_unique<State>()) {}
AdodbStream::~AdodbStream() = default;

bool AdodbStream::set_type(long type) {
  if (type != kTypeBinary && type != kTypeText) return false;
  if (state_->open && state_->position != 0) return false;
  state_->type = type;
  return true;
}

long AdodbStream::type() const { return state_->type; }

bool AdodbStream::set_mode(long mode) {
  // Rejects a negative mode or any bit outside 1 and 2 (access) and 4, 8 and 16 (share). For
  // example, 3|8 = 11 passes and 32 fails.
  if (state_->open || mode < 0 || (mode & ~(3L | 4L | 8L | 16L)) != 0) return false;
  state_->mode = mode;
  return true;
}

long AdodbStream::mode() const { return state_->mode; }

bool AdodbStream::set_position(long position) {
  // The end (position == size) is allowed, so a later write appends.
  if (!state_->open || position < 0 || static_cast<std::size_t>(position) > state_->data.size()) return false;
  state_->position = static_cast<std::size_t>(position);
  return true;
}

long AdodbStream::position() const { return state_->open ? static_cast<long>(state_->position) : 0; }

long AdodbStream::size() const { return state_->open ? static_cast<long>(state_->data.size()) : 0; }

bool AdodbStream::set_charset(std::u16string_view name) {
  const Charset* cs = find_charset(name);
  if (!cs || (state_->open && state_->position != 0)) return false;
  state_->charset = cs;
  // The name is kept as the caller spelled it, and charset() returns that spelling rather than the
  // table's.
  state_->charset_name = std::u16string(name);
  return true;
}

std::u16string AdodbStream::charset() const { return state_->charset_name; }

bool AdodbStream::open() {
  if (state_->open) return false;
  state_->open = true;
  state_->data.clear();
  state_->position = 0;
  return true;
}

bool AdodbStream::close() {
  if (!state_->open) return false;
  state_->open = false;
  // Assigning an empty buffer drops the storage as well as the contents; open() only clears.
  state_->data = Bytes();
  state_->position = 0;
  return true;
}

bool AdodbStream::write(const Bytes& bytes) {
  State& s = *state_;
  if (!s.open || s.type != kTypeBinary || !s.can_write()) return false;
  s.put(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

bool AdodbStream::write_text(std::u16string_view text) {
  State& s = *state_;
  if (!s.open || s.type != kTypeText || !s.can_write()) return false;
  const std::optional<std::string> bytes = encode(*s.charset, text);
  if (!bytes) return false;
  s.put(*bytes);
  return true;
}

std::optional<std::u16string> AdodbStream::read_text() {
  State& s = *state_;
  if (!s.open || s.type != kTypeText || !s.can_read()) return std::nullopt;
  std::string_view rest = s.rest();
  // The mark is skipped only at position 0, and only when the remaining bytes begin with this
  // charset's mark.
  if (s.position == 0 && !s.charset->bom.empty() && rest.substr(0, s.charset->bom.size()) == s.charset->bom)
    rest.remove_prefix(s.charset->bom.size());
  std::optional<std::u16string> text = decode(*s.charset, rest);
  if (!text) return std::nullopt;
  // Only a successful decode moves the position to the end; a failed one leaves it where it was.
  s.position = s.data.size();
  return text;
}

std::optional<Bytes> AdodbStream::read() {
  State& s = *state_;
  if (!s.open || s.type != kTypeBinary || !s.can_read()) return std::nullopt;
  // At the end of the data this yields an empty buffer, which counts as a success, not a failure.
  Bytes out(s.data.begin() + static_cast<std::ptrdiff_t>(s.position), s.data.end());
  s.position = s.data.size();
  return out;
}

}  // namespace ck::platform
