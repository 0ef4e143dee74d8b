// Our own matcher (the Windows stand-in for VBScript.RegExp) over any pattern
// and subject, as UTF-16 units: it never aborts nor hangs (its step budget
// ends every run), and every match it reports is a piece of the subject.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/fallback_regexp.h"

namespace {

std::u16string units(const std::string& bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto p = ck::fuzz::pieces(data, size, 3);
  const std::uint8_t flags = p[2].empty() ? 0 : static_cast<std::uint8_t>(p[2][0]);
  // Flag bit 4: the pieces are one byte per unit (ASCII seeds read as text).
  const bool narrow = flags & 16;
  const std::u16string pattern = narrow ? std::u16string(p[0].begin(), p[0].end()) : units(p[0]);
  const std::u16string subject = narrow ? std::u16string(p[1].begin(), p[1].end()) : units(p[1]);
  ck::platform::FallbackRegExp re;
  re.pattern = pattern;
  re.ignore_case = flags & 1;
  re.multiline = flags & 2;
  re.global = flags & 4;
  if (auto matches = re.execute(subject)) {
    for (long i = 0; i < matches->count(); ++i) {
      const auto match = matches->item(i);
      const auto at = static_cast<std::size_t>(match->first_index());
      if (match->first_index() < 0 || at > subject.size() ||
          subject.compare(at, match->value().size(), match->value()) != 0)
        std::abort();
    }
  }
  (void)re.replace(subject, flags & 8 ? u"[$1$&$$]" : u"");
  return 0;
}
