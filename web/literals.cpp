/*
 * Maps each WinHttpError to its UTF-8 message text and hands it out converted by
 * platform::gbk_literal. Each conversion is cached in a function-local map, so repeated calls for
 * one error return the same Text reference.
 */
#include "web/literals.h"

#include <map>
#include <string_view>

#include "platform/codepage.h"

namespace ck::literals {
namespace {

// No default: -Wswitch names an enumerator left without its text.
std::string_view utf8_text(WinHttpError error) {
  switch (error) {
    case WinHttpError::security_flags: return "忽略错误/证书错误  失败！";
    case WinHttpError::not_supported: return "700 当前系统不支持WinHttp服务!";
    case WinHttpError::crack_url: return "701 解析URL地址失败!";
    case WinHttpError::open_session: return "702 创建WinHttp会话失败!";
    case WinHttpError::connect: return "703 创建WinHttp连接失败!";
    case WinHttpError::open_request: return "704 创建WinHttp请求失败!";
    case WinHttpError::set_timeouts: return "705 设置超时时间失败!";
    case WinHttpError::credentials: return "707 设置代理凭证失败!";
    case WinHttpError::disable_cookies: return "708 禁止自动设置Cookies失败!";
    case WinHttpError::disable_redirects: return "709 重定向设置失败!";
    case WinHttpError::add_headers: return "710 设置协议头失败!";
    case WinHttpError::send_request: return "711 发送请求失败!";
    case WinHttpError::receive_response: return "712 服务器未响应!";
    case WinHttpError::read_data: return "713 读取数据失败!";
  }
  return {};  // a value that names no failure
}

}  // namespace

const Text& winhttp_error(WinHttpError error) {
  // References handed out stay valid because std::map never moves existing nodes when it inserts.
  // A value outside the enumerators caches the conversion of an empty text under its own key.
  static std::map<WinHttpError, Text> kept;  // converted once per failure, then kept
  auto it = kept.find(error);
  // The conversion runs only on a miss, so gbk_literal is called at most once per distinct value.
  if (it == kept.end()) it = kept.emplace(error, platform::gbk_literal(utf8_text(error))).first;
  return it->second;
}

}  // namespace ck::literals
