// The window's description, shared by the Qt and the Win32 window: every
// control with its kind, parent, place, size and caption, the status bar's
// parts, and the font size the texts were fitted to. Sizes are pixels at 96
// DPI; positions are relative to the parent's client area.
#pragma once

#include <array>

#include "platform/types.h"

namespace ck {

enum class ControlKind { group_box, label, transparent_label, combo_box, edit_box, log_box };

struct ControlRect {
  int left;
  int top;
  int width;
  int height;
};

struct ControlLayout {
  Text name;  // 编辑框1 ..., GBK
  ControlKind kind;
  bool in_group_box;  // a child of 分组框1 rather than of the window
  ControlRect geometry;
  Text caption;  // GBK, "" for none
  int id;        // the Win32 control ID; tests find controls by it
};

// The edit boxes, numbered as in their names (编辑框1 .. 编辑框5).
enum class EditBox { log = 1, cookie = 2, vstk = 3, countdown = 4, server_key = 5 };
// The time lists 组合框1 .. 组合框3.
enum class TimeList { hour = 1, minute = 2, second = 3 };
// 时钟1 (the daily trigger) and 时钟2 (the status clock).
enum class WindowTimer { trigger = 1, clock = 2 };

struct StatusPartLayout {
  int width;
  Text initial_text;  // GBK
};

inline constexpr int kClientWidth = 344;
inline constexpr int kClientHeight = 228;
// The frame the layout was drawn for: 2-pixel borders, a 27-pixel title bar.
inline constexpr int kOuterWidth = 348;
inline constexpr int kOuterHeight = 257;
inline constexpr int kStatusParts = 4;
inline constexpr int kStatusBarHeight = 20;
inline constexpr int kStatusBarId = 1100;
// The pixel size of every control's font: the largest at which each control's
// widest text ("2026/12/28 23:58:59" in status part 1, "23:59:59" in
// 编辑框4, "Server密钥,用于Zarvo通知签到结果" in its 191 pixels) still fits.
inline constexpr int kFontPixels = 11;

// Every control except the status bar, parents before their children, in
// the order the window creates them.
const std::array<ControlLayout, 14>& window_controls();
const ControlLayout& edit_box_layout(EditBox box);
const ControlLayout& time_list_layout(TimeList list);
const std::array<StatusPartLayout, kStatusParts>& status_parts();

}  // namespace ck
