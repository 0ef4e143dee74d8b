// The day's check-in once, without a window (--check-in-now): the third
// home of the check-in workflow next to the Qt and the Win32 windows. It
// keeps the window's boxes in memory, reads them from the settings file as
// the window does at start-up (the saved time into lists of its own, so a
// save writes it back as it was read), and runs refresh_session() on itself as the
// daily trigger runs it on a window, so a membership success saves the
// settings through the very same save_settings(). The log goes to an output
// the platform's entry gives it. GUI thread only (the only thread).
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "app/window_behaviour.h"
#include "platform/types.h"

namespace ck {

class HeadlessRun : public WindowBehaviour {
 public:
  // `out` takes each log line (GBK, ending in CR LF), `err` each line saying
  // why the run cannot succeed (GBK, no line end).
  HeadlessRun(std::function<void(std::string_view)> out, std::function<void(std::string_view)> err);

  // Reads the settings, runs the day once and answers the exit code:
  // kExitBothSucceeded, kExitOneFailed or kExitCouldNotRun (no settings
  // file, an empty cookie). The caller has already made sure that no other
  // copy runs in the folder.
  int run();

  // WindowControls, in memory.
  Text box_text(EditBox box) const override;
  void set_box_text(EditBox box, std::string_view text) override;
  void append_box_text(EditBox box, std::string_view text) override;
  void add_list_item(TimeList list, std::string_view text) override;
  void select_list_item(TimeList list, int index) override;
  Text list_text(TimeList list) const override;
  Text part_text(int part) const override;
  void set_part_text(int part, std::string_view text) override;
  void start_timer(WindowTimer) override {}
  void close_window() override {}  // nothing to close

 private:
  std::function<void(std::string_view)> out_;
  std::function<void(std::string_view)> err_;
  std::array<Text, 6> boxes_{};
  std::array<Text, kStatusParts> parts_{};
  struct List {
    std::vector<Text> items;
    int selected = -1;
  };
  std::array<List, 4> lists_{};  // by TimeList, 1 .. 3
};

}  // namespace ck
