/*
 * Defines the window's non-ASCII texts through CK_LITERAL, one accessor per name, and builds the
 * numbered control names on demand: each numbered accessor fills a function-local static array on
 * its first call, and pick() turns an out-of-range number into the empty slot 0 instead of reading
 * past the array.
 */
#include "app/literals.h"

#include <array>
#include <string>

#include "platform/literal.h"

namespace ck::literals {
CK_LITERAL(product_title, CK_PRODUCT_TITLE)  // the top CMakeLists.txt
CK_LITERAL(settings_file_name, "\\软件配置.ini")
CK_LITERAL(cookie_section, "【CK】")
CK_LITERAL(cookie_key, "CK")
CK_LITERAL(vstk_section, "【vstk】")
CK_LITERAL(vstk_key, "vstk")
CK_LITERAL(server_key_section, "【Sever密钥】")
CK_LITERAL(server_key_key, "Sever密钥")
CK_LITERAL(certificate_section, "【忽略证书错误】")
CK_LITERAL(certificate_key, "忽略证书错误")
CK_LITERAL(time_section, "【定时时间】")
CK_LITERAL(hour_key, "时")
CK_LITERAL(minute_key, "分")
CK_LITERAL(second_key, "秒")
CK_LITERAL(time_caption, "设置定时时间：")
CK_LITERAL(countdown_caption, "倒计时")
CK_LITERAL(cookie_caption, "ck")
CK_LITERAL(vstk_caption, "vstk")
CK_LITERAL(server_key_caption, "Server密钥,用于Zarvo通知签到结果")
CK_LITERAL(clock_caption, "现行时间：")
CK_LITERAL(success_caption, "累计签到成功天数：")
CK_LITERAL(group_box_1, "分组框1")
CK_LITERAL(label_1, "标签1")
CK_LITERAL(status_bar_1, "状态条1")
CK_LITERAL(guard_held_message,
           "本文件夹的运行标记被另一个程序占用，无法确认会员每日签到是否已在这里运行。为免重复签到，本次不启动。")

namespace {

// "<stem>1" .. "<stem>count" at 1 .. count; index 0 holds "".
template <std::size_t count>
std::array<Text, count + 1> numbered(const char* stem_utf8) {
  // Slot 0 keeps its default-constructed empty Text, which pick() falls back to.
  std::array<Text, count + 1> all;
  const Text stem = platform::gbk_literal(stem_utf8);
  // The digits are ASCII, which GBK encodes unchanged, so numbered<3> yields the stem followed by
  // "1", "2" and "3" at indexes 1 to 3.
  for (std::size_t i = 1; i <= count; ++i) all[i] = stem + std::to_string(i);
  return all;
}

template <std::size_t count>
const Text& pick(const std::array<Text, count>& names, int n) {
  // Here `count` is the array's size, one more than the number of names: for combo_box's four
  // slots, n from 1 to 3 picks a name, while 0, 4 or -1 all give slot 0, the empty text.
  return names[n >= 1 && n < static_cast<int>(count) ? static_cast<std::size_t>(n) : 0];
}

}  // namespace

const Text& transparent_label(int n) {
  static const auto names = numbered<4>("透明标签");
  return pick(names, n);
}
const Text& edit_box(int n) {
  static const auto names = numbered<5>("编辑框");
  return pick(names, n);
}
const Text& combo_box(int n) {
  static const auto names = numbered<3>("组合框");
  return pick(names, n);
}
const Text& timer(int n) {
  static const auto names = numbered<2>("时钟");
  return pick(names, n);
}

}  // namespace ck::literals

namespace ck::literals {
CK_LITERAL(autostart_caption, "开机自动启动")
CK_LITERAL(autostart_failed, "无法更改开机自动启动：本用户写不了启动项，请检查权限后再试")
CK_LITERAL(empty_cookie, "ck 框是空的，签到不会成功：请把浏览器里已登录账号的 cookie 粘贴到 ck 框")
CK_LITERAL(impossible_time_before, "定时时间 ")
CK_LITERAL(impossible_time_after, " 永远不会到来：请在三个列表里选择时(0-23)、分(0-59)、秒(0-59)，不要补 0")
CK_LITERAL(suppressed_time, "这个时间不签到（12:30、19:30、20:00、20:20、21:00、21:30 都会跳过）：请另选一个时间")
CK_LITERAL(unwritable_folder, "无法写入签到结果.txt：请把程序放到本用户可以写入的文件夹里")
CK_LITERAL(missing_settings,
           "程序旁边没有软件配置.ini：请先在窗口里填好 ck 和 vstk 签到一次（成功后会保存），或照说明手写这个文件")
CK_LITERAL(copy_running, "这个文件夹的程序已在运行，会按时签到：请先关闭它的窗口，再用 --check-in-now")
}  // namespace ck::literals
