/*
 * Maps a method index to its verb; the bounds check keeps indexes outside the eight-entry table
 * from reading past it, and they yield GET.
 */
#include "web/method.h"

namespace ck {

std::string_view method_name(int method) {
  static constexpr std::string_view kVerbs[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  return method >= 0 && method <= 7 ? kVerbs[method] : kVerbs[0];
}

}  // namespace ck
