// What a window manager does to the program's window on an X display, for
// the tests that run the program binary on a display of their own
// (tests/support/program_run.h): no window manager runs there, so the test
// plays its part. Xlib stays inside x_window.cpp (its macros clash with
// other headers).
#pragma once

#include <memory>
#include <string>

namespace ck::testing {

class XDisplayClient {
 public:
  explicit XDisplayClient(const std::string& display);
  ~XDisplayClient();
  XDisplayClient(const XDisplayClient&) = delete;
  XDisplayClient& operator=(const XDisplayClient&) = delete;
  bool connected() const;

  // Whether a top-level window titled `title` (UTF-8) is on the display.
  bool has_window_titled(const std::string& title);
  // Asks the window titled `title` to close, as a window manager's close
  // button does: the WM_DELETE_WINDOW message of its WM_PROTOCOLS. False
  // when there is no such window.
  bool close_window_titled(const std::string& title);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ck::testing
