// The method index both HTTP exchanges take: 0 GET, 1 POST, 2 HEAD, 3 PUT,
// 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; any other value means GET.
#pragma once

#include <string_view>

namespace ck {

// The indexes by name, for a call site to say which verb it means.
inline constexpr int kMethodGet = 0;
inline constexpr int kMethodPost = 1;

std::string_view method_name(int method);

}  // namespace ck
