// Widget texts: GBK Text on our side, QString on Qt's.
//
// Everything runs on the GUI thread; nothing here is locked.
#pragma once

#include <QString>
#include <string_view>

#include "platform/types.h"

namespace ck::platform::qt {

QString qstring_of(std::string_view text);
// A character GBK cannot hold (typed or pasted by the user) becomes "?".
Text text_of(const QString& text);

}  // namespace ck::platform::qt
