/*
 * Converts widget text between GBK and QString by going through UTF-16 in both directions with the
 * code-page layer's conversions.
 */
#include "platform/qt/text.h"

#include "platform/codepage.h"

namespace ck::platform::qt {

QString qstring_of(std::string_view text) {
  const std::u16string wide = ansi_to_wide(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

Text text_of(const QString& text) {
  // QString's utf16() units are read as char16_t, and size() counts those same UTF-16 units.
  return wide_to_ansi(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace ck::platform::qt
