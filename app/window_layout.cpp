/*
 * Holds the window's single description as function-local static tables, built on the first call
 * and shared by every later caller. The controls are looked up by name with a linear search in
 * named. edit_box_layout and time_list_layout use it by turning an enum value into the numbered
 * control name. status_parts gives the four status-bar widths and their starting texts.
 */
#include "app/window_layout.h"

#include "app/literals.h"

namespace ck {

const std::array<ControlLayout, 14>& window_controls() {
  using K = ControlKind;
  // The group box comes first, so it exists before the controls whose in_group_box is true are
  // created inside it; the ids run 1001..1014 in the same order.
  static const std::array<ControlLayout, 14> controls = {{
      {literals::group_box_1(), K::group_box, false, {0, -3, 344, 211}, "", 1001},
      {literals::label_1(), K::label, true, {8, 8, 80, 24}, literals::time_caption(), 1002},
      {literals::combo_box(1), K::combo_box, true, {88, 10, 40, 20}, "", 1003},
      {literals::combo_box(2), K::combo_box, true, {140, 10, 40, 20}, "", 1004},
      {literals::combo_box(3), K::combo_box, true, {196, 10, 40, 20}, "", 1005},
      {literals::transparent_label(3),
       K::transparent_label,
       false,
       {241, 6, 40, 24},
       literals::countdown_caption(),
       1006},
      {literals::edit_box(4), K::edit_box, false, {280, 7, 56, 20}, "", 1007},
      {literals::edit_box(1), K::log_box, false, {8, 32, 328, 112}, "", 1008},
      {literals::transparent_label(1), K::transparent_label, true, {8, 152, 24, 24}, literals::cookie_caption(), 1009},
      {literals::edit_box(2), K::edit_box, true, {29, 152, 203, 24}, "", 1010},
      {literals::transparent_label(2), K::transparent_label, true, {241, 150, 24, 24}, literals::vstk_caption(), 1011},
      {literals::edit_box(3), K::edit_box, true, {271, 152, 65, 24}, "", 1012},
      {literals::transparent_label(4),
       K::transparent_label,
       false,
       {9, 178, 191, 24},
       literals::server_key_caption(),
       1013},
      {literals::edit_box(5), K::edit_box, false, {201, 178, 136, 24}, "", 1014},
  }};
  return controls;
}

namespace {

const ControlLayout& named(const Text& name) {
  for (const ControlLayout& c : window_controls())
    if (c.name == name) return c;
  return window_controls()[0];  // unreachable: every name asked for is in the table
}

}  // namespace

// The EditBox values 1..5 match the numbers in the edit-box names, so EditBox::countdown (4) finds
// the control named edit_box(4).
const ControlLayout& edit_box_layout(EditBox box) { return named(literals::edit_box(static_cast<int>(box))); }
const ControlLayout& time_list_layout(TimeList list) { return named(literals::combo_box(static_cast<int>(list))); }

const std::array<StatusPartLayout, kStatusParts>& status_parts() {
  // The widths add up to 60 + 120 + 110 + 45 = 335 pixels; part 1, which starts empty, is where
  // on_clock_tick writes the time.
  static const std::array<StatusPartLayout, kStatusParts> parts = {{
      {60, literals::clock_caption()},
      {120, ""},
      {110, literals::success_caption()},
      {45, ""},
  }};
  return parts;
}

}  // namespace ck
