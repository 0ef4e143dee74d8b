// What the window's behaviour needs of a toolkit: the few operations on the
// controls of the window description. The Qt window (app/qt/) and the Win32
// window (app/win32/) implement it; everything above it is written once
// (app/window_behaviour.h).
//
// Texts cross as GBK; each toolkit converts at its own edge. GUI thread only.
#pragma once

#include <string_view>

#include "app/window_layout.h"
#include "platform/types.h"

namespace ck {

class WindowControls {
 public:
  virtual ~WindowControls() = default;

  // A box's whole text; the log box's lines end in CR LF.
  virtual Text box_text(EditBox box) const = 0;
  virtual void set_box_text(EditBox box, std::string_view text) = 0;
  // Appends at the end of the box and scrolls the end into view; CR LF
  // breaks a line.
  virtual void append_box_text(EditBox box, std::string_view text) = 0;

  virtual void add_list_item(TimeList list, std::string_view text) = 0;
  virtual void select_list_item(TimeList list, int index) = 0;
  // The text the list shows, picked or typed.
  virtual Text list_text(TimeList list) const = 0;

  // Status-bar parts, 0 <= part < kStatusParts.
  virtual Text part_text(int part) const = 0;
  virtual void set_part_text(int part, std::string_view text) = 0;

  // Starts (or restarts) the one-second timer whose ticks call the
  // behaviour's on_trigger_tick (时钟1) or on_clock_tick (时钟2); both
  // toolkits hold it to the middle of the wall-clock second.
  virtual void start_timer(WindowTimer timer) = 0;

  // Closes the window for good, as its close button does when no run is
  // under way; the program then ends.
  virtual void close_window() = 0;
};

}  // namespace ck
