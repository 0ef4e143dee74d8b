// The check-in workflow's own non-ASCII literals, as GBK.
#pragma once
#include "platform/types.h"

namespace ck::literals {
const Text& success_words();        // " 签到成功获得成长值："
const Text& failure_words();        // " cookie错误或已失效"
const Text& first_success_words();  // " 签到成功获得成长值：第一次："
const Text& second_words();         // "第二次："
const Text& result_file_name();     // "\签到结果.txt"

// The log's lines about certificates, each after a time stamp and a blank.
const Text& refresh_request();     // "会话刷新"
const Text& membership_request();  // "会员签到"
const Text& push_request();        // "推送通知"
// After the request's name and before the exchange's error text in
// parentheses: "请求未发出：服务器证书未通过验证（"
const Text& certificate_failed_words();
const Text& certificate_failed_end();  // "）"
// The whole line's words when the settings file turns the check off.
const Text& certificate_check_off_words();

// The log's words after a time stamp when the settings could not be saved:
// " 配置保存失败，请检查软件配置.ini是否只读或被其他程序占用"
const Text& save_failed_words();
}  // namespace ck::literals
