// The check-in workflow's own non-ASCII literals, as GBK.
#pragma once
#include "platform/types.h"

namespace ck::literals {
const Text& success_words();        // " 签到成功获得成长值："
const Text& failure_words();        // " cookie错误或已失效"
const Text& first_success_words();  // " 签到成功获得成长值：第一次："
const Text& second_words();         // "第二次："
const Text& result_file_name();     // "\签到结果.txt"
const Text& save_failed_words();    // " 配置保存失败，请检查软件配置.ini是否只读或被其他程序占用"
}  // namespace ck::literals
