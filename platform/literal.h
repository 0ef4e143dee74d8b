// The system's own non-ASCII texts are written once, in UTF-8 source, and
// turned into GBK through the code-page layer the first time they are used:
//
//   CK_LITERAL(settings_file_name, "\\软件配置.ini")
//
// defines `const Text& settings_file_name()` in the enclosing namespace.
#pragma once

#include "platform/codepage.h"
#include "platform/types.h"

#define CK_LITERAL(name, utf8)                                        \
  const ::ck::Text& name() {                                          \
    static const ::ck::Text text = ::ck::platform::gbk_literal(utf8); \
    return text;                                                      \
  }
