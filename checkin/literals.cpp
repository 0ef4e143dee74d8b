/*
 * Gives each accessor declared in checkin/literals.h its words: every CK_LITERAL line names one
 * function and the literal it returns, which callers get by const reference as GBK text, so
 * changing wording here changes what the run writes.
 */
#include "checkin/literals.h"

#include "platform/literal.h"

namespace ck::literals {
CK_LITERAL(success_words, " 签到成功获得成长值：")
CK_LITERAL(failure_words, " cookie错误或已失效")
CK_LITERAL(first_success_words, " 签到成功获得成长值：第一次：")
CK_LITERAL(second_words, "第二次：")
CK_LITERAL(result_file_name, "\\签到结果.txt")
CK_LITERAL(refresh_request, "会话刷新")
CK_LITERAL(membership_request, "会员签到")
CK_LITERAL(push_request, "推送通知")
CK_LITERAL(certificate_failed_words, "请求未发出：服务器证书未通过验证（")
CK_LITERAL(certificate_failed_end, "）")
CK_LITERAL(certificate_check_off_words,
           "证书检查已关闭（软件配置.ini 中 忽略证书错误=1）：本次不核对服务器证书，cookie 可能落入冒充者之手")
CK_LITERAL(save_failed_words, " 配置保存失败，请检查软件配置.ini是否只读或被其他程序占用")
}  // namespace ck::literals
