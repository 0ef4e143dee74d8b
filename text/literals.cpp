/*
 * Defines the placeholder text that stands for a double quote in patterns and markers.
 */
#include "text/literals.h"

#include "platform/literal.h"

namespace ck::literals {
CK_LITERAL(quote_placeholder, "#引号")
}  // namespace ck::literals
