/*
 * An in-memory stream of bytes with a position, read and written either as raw bytes or as text in
 * a named charset. The charset name is looked up in a fixed table. UTF-16 is converted by hand,
 * UTF-8 and GBK through the code-page layer's conversion calls, and the rest through iconv with a
 * replacement for what cannot be converted. open() must come before any read or write, and close()
 * discards the buffer. Mode may change only while the stream is closed; type and charset may
 * change while it is closed or at position 0. Writes go in at the position, and reads run to the
 * end.
 */
#include "platform/adodb_stream.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/ascii.h"
#include "platform/codepage.h"

namespace ck::platform {
namespace {

// How a charset is converted: UTF-16 by hand, utf8 and cp936 through the code-page layer, iconv
// through the iconv converter the entry names.
enum class Kind { utf16le, utf16be, utf8, cp936, iconv };

struct Charset {
  std::string_view name;
  Kind kind;
  const char* iconv_name;  // for Kind::iconv
  std::string_view bom;    // skipped by read_text at position 0
};

constexpr std::string_view kBomUtf16le = "\xFF\xFE";
constexpr std::string_view kBomUtf16be = "\xFE\xFF";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomGb18030 = "\x84\x31\x95\x33";

// Several names share one kind. The first entry is the charset a new stream starts with.
constexpr std::array<Charset, 14> kCharsets = {{
    {"Unicode", Kind::utf16le, nullptr, kBomUtf16le},
    {"UTF-16", Kind::utf16le, nullptr, kBomUtf16le},
    {"UTF-16LE", Kind::utf16le, nullptr, kBomUtf16le},
    {"UTF-16BE", Kind::utf16be, nullptr, kBomUtf16be},
    {"UTF-8", Kind::utf8, nullptr, kBomUtf8},
    {"GBK", Kind::cp936, nullptr, {}},
    {"gb2312", Kind::cp936, nullptr, {}},  // Windows reads gb2312 as code page 936 too
    {"cp936", Kind::cp936, nullptr, {}},
    {"GB18030", Kind::iconv, "GB18030", kBomGb18030},
    {"Big5", Kind::iconv, "CP950", {}},
    {"ISO-8859-1", Kind::iconv, "ISO-8859-1", {}},
    {"windows-1252", Kind::iconv, "CP1252", {}},
    {"us-ascii", Kind::iconv, "ASCII", {}},
    {"ascii", Kind::iconv, "ASCII", {}},
}};

// Compares lengths first, then each unit lowercased as ASCII, so "utf-8" finds the "UTF-8" entry.
// A name not in the table gives nullptr.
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

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open reports failure as (iconv_t)-1, so only a converter that opened is closed.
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
    // E2BIG only means the 4096-byte buffer filled; what fit was appended above, so the loop calls
    // again with a fresh buffer.
    if (errno == E2BIG) continue;
    // Any error other than an invalid or cut-off sequence fails the whole conversion.
    if (errno != EILSEQ && errno != EINVAL) return false;
    // The handler's step is capped at the input left, so it cannot move past the end.
    const std::size_t step = std::min(il, on_bad(std::string_view(ip, il)));
    ip += step;
    il -= step;
    // Resets the converter's shift state so conversion restarts from the bytes after the skipped
    // ones.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* op = buf;
  std::size_t ol = sizeof buf;
  // Called with no input, iconv writes whatever bytes return it to its initial shift state.
  iconv(cd, nullptr, nullptr, &op, &ol);  // flush a shift state
  out.append(buf, static_cast<std::size_t>(op - buf));
  return true;
}

// Pairs bytes into units in the given byte order. A trailing odd byte becomes U+FFFD, so 5 bytes
// give two units and then U+FFFD.
std::u16string from_utf16le_bytes(std::string_view b, bool big_endian) {
  std::u16string out;
  out.reserve(b.size() / 2 + 1);
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    const auto a = static_cast<unsigned char>(b[i]), c = static_cast<unsigned char>(b[i + 1]);
    out += static_cast<char16_t>(big_endian ? (a << 8 | c) : (c << 8 | a));
  }
  if (b.size() % 2) out += u'\uFFFD';
  return out;
}

// Two bytes per unit with no byte order mark; unpaired surrogates are written as they are.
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

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::optional<std::u16string> decode(const Charset& cs, std::string_view bytes) {
  // Empty input is an empty text for every kind, before any converter is opened.
  if (bytes.empty()) return std::u16string();
  switch (cs.kind) {
    case Kind::utf16le:
    case Kind::utf16be:
      return from_utf16le_bytes(bytes, cs.kind == Kind::utf16be);
    case Kind::utf8:
    case Kind::cp936: {
      // The conversion call takes an int count, so a larger input is refused rather than cut
      // short.
      if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
      const unsigned cp = cs.kind == Kind::utf8 ? CP_UTF8 : CP_GBK;
      const int len = static_cast<int>(bytes.size());
      std::u16string out(bytes.size(), u'\0');  // never more units than bytes
      const int n = MultiByteToWideChar(cp, 0, bytes.data(), len, out.data(), len);
      // A count of zero or less is treated as a failed conversion.
      if (n <= 0) return std::nullopt;
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    case Kind::iconv: {
      Iconv cd("UTF-16LE", cs.iconv_name);
      if (!cd.ok()) return std::nullopt;
      std::string wide;
      // Each invalid byte becomes one U+FFFD and is stepped over, so the conversion goes on past
      // it.
      const bool ok = run_iconv(cd.get(), bytes, wide, [&wide](std::string_view) {
        wide.append("\xFD\xFF", 2);  // U+FFFD, one byte at a time
        return std::size_t{1};
      });
      if (!ok) return std::nullopt;
      return from_utf16le_bytes(wide, false);
    }
  }
  return std::nullopt;
}

std::optional<std::string> encode(const Charset& cs, std::u16string_view text) {
  if (text.empty()) return std::string();
  switch (cs.kind) {
    case Kind::utf16le:
    case Kind::utf16be:
      return to_utf16_bytes(text, cs.kind == Kind::utf16be);
    case Kind::utf8:
    case Kind::cp936: {
      // The buffer is three bytes per unit and its size goes in as an int, so text over INT_MAX /
      // 3 units is refused.
      if (text.size() > static_cast<std::size_t>(INT_MAX / 3)) return std::nullopt;
      const unsigned cp = cs.kind == Kind::utf8 ? CP_UTF8 : CP_GBK;
      const int len = static_cast<int>(text.size());
      std::string out(text.size() * 3, '\0');  // never more than three bytes a unit
      const int n = WideCharToMultiByte(cp, 0, text.data(), len, out.data(), static_cast<int>(out.size()), nullptr,
                                        nullptr);
      if (n <= 0) return std::nullopt;
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
    case Kind::iconv: {
      Iconv cd(cs.iconv_name, "UTF-16LE");
      if (!cd.ok()) return std::nullopt;
      // The text is first laid out as UTF-16LE bytes, the form the converter was opened to read.
      const std::string wide = to_utf16_bytes(text, false);
      std::string out;
      const bool ok = run_iconv(cd.get(), wide, out, [&out](std::string_view rest) {
        // Not representable (or an unpaired surrogate): "?" for the character.
        out += '?';
        // A high surrogate followed by a low one is one character, so four bytes are stepped over
        // and it yields a single "?". Otherwise one unit's two bytes are stepped over.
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
  }
  return std::nullopt;
}

const Charset& default_charset() { return kCharsets[0]; }

}  // namespace

// The position is a byte offset into data and never exceeds data.size().
struct AdodbStream::State {
  bool open = false;
  long type = kTypeText;
  long mode = 0;
  std::size_t position = 0;
  Bytes data;
  const Charset* charset = &default_charset();
  std::u16string charset_name = u"Unicode";

  // Mode's low two bits: 1 allows only reading, 2 only writing, and 0 or 3 allow both. For
  // example, mode 1 makes can_write false.
  bool can_read() const { return (mode & 3) != 2; }
  bool can_write() const { return (mode & 3) != 1; }

  // Overwrites from the position and grows the buffer when the write runs past its end. With 10
  // bytes and position 4, an 8-byte write leaves 12 bytes and position 12.
  void put(std::string_view bytes) {
    const std::size_t end = position + bytes.size();
    if (end > data.size()) data.resize(end);
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(position));
    position = end;
  }
  std::string_view rest() const {
    return std::string_view(reinterpret_cast<const char*>(data.data()) + position, data.size() - position);
  }
};

AdodbStream::AdodbStream() : state_(std::make_unique<State>()) {}
AdodbStream::~AdodbStream() = default;

bool AdodbStream::set_type(long type) {
  if (type != kTypeBinary && type != kTypeText) return false;
  // While open, the type can change only at position 0.
  if (state_->open && state_->position != 0) return false;
  state_->type = type;
  return true;
}

long AdodbStream::type() const { return state_->type; }

bool AdodbStream::set_mode(long mode) {
  // Mode may be set only while closed. Besides the two access bits only 4, 8 and 16 are accepted;
  // any other bit, or a negative value, is refused.
  if (state_->open || mode < 0 || (mode & ~(3L | 4L | 8L | 16L)) != 0) return false;
  state_->mode = mode;
  return true;
}

long AdodbStream::mode() const { return state_->mode; }

bool AdodbStream::set_position(long position) {
  // Only while open, and only within the buffer: the position may equal the size, but not pass it.
  if (!state_->open || position < 0 || static_cast<std::size_t>(position) > state_->data.size()) return false;
  state_->position = static_cast<std::size_t>(position);
  return true;
}

// A closed stream reports position and size 0.
long AdodbStream::position() const { return state_->open ? static_cast<long>(state_->position) : 0; }

long AdodbStream::size() const { return state_->open ? static_cast<long>(state_->data.size()) : 0; }

bool AdodbStream::set_charset(std::u16string_view name) {
  const Charset* cs = find_charset(name);
  // An unknown name, or a change while open past position 0, leaves the charset as it was.
  if (!cs || (state_->open && state_->position != 0)) return false;
  state_->charset = cs;
  // The caller's spelling is kept, so charset() returns the name as given rather than the table's.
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
  // Assigning a fresh Bytes drops the buffer's storage along with its contents.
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
  // A failed conversion writes nothing and leaves the position where it was.
  const std::optional<std::string> bytes = encode(*s.charset, text);
  if (!bytes) return false;
  s.put(*bytes);
  return true;
}

std::optional<std::u16string> AdodbStream::read_text() {
  State& s = *state_;
  if (!s.open || s.type != kTypeText || !s.can_read()) return std::nullopt;
  std::string_view rest = s.rest();
  // The charset's byte order mark is skipped only when reading from the very start; elsewhere the
  // bytes are decoded as they are.
  if (s.position == 0 && !s.charset->bom.empty() && rest.substr(0, s.charset->bom.size()) == s.charset->bom)
    rest.remove_prefix(s.charset->bom.size());
  std::optional<std::u16string> text = decode(*s.charset, rest);
  if (!text) return std::nullopt;
  // A successful read consumes everything to the end; after a failed one the position stays.
  s.position = s.data.size();
  return text;
}

std::optional<Bytes> AdodbStream::read() {
  State& s = *state_;
  if (!s.open || s.type != kTypeBinary || !s.can_read()) return std::nullopt;
  // Copies from the position to the end, then moves the position to the end, so an immediate
  // second read gives empty bytes.
  Bytes out(s.data.begin() + static_cast<std::ptrdiff_t>(s.position), s.data.end());
  s.position = s.data.size();
  return out;
}

}  // namespace ck::platform
