// Apart from support.cpp: the platform's COM names clash with <windows.h>.
#include "platform/com.h"
#include "platform/regexp.h"
#include "tests/support/support.h"

namespace ck::testing {

bool wine_regexp_class() {
  if (!under_wine()) return false;
  platform::ComScope com;
  const auto re = platform::create_object<platform::RegExp>();
  return re && re->system_class();
}

}  // namespace ck::testing
