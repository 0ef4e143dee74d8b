// The program's one window on Qt: the controls of the window description
// (app/window_layout.h) as widgets, each carrying its name as its objectName
// (编辑框1 ...), and the two one-second timers. The behaviour lives in
// WindowBehaviour; this class is only its glue to Qt.
//
// Box texts cross to and from Qt as GBK; a typed character GBK cannot hold
// reads as "?". The single-line boxes drop every CR and LF typed or pasted
// into them.
#pragma once

#include <QWidget>
#include <array>
#include <string_view>

#include "app/window_behaviour.h"
#include "platform/qt/second_timer.h"
#include "platform/types.h"

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ck {

class MainWindow : public QWidget, public WindowBehaviour {
 public:
  // Builds the window from its description and runs on_created().
  MainWindow();
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The font every control uses: a CJK-capable sans serif at kFontPixels.
  static QFont window_font();

  // WindowControls.
  Text box_text(EditBox box) const override;
  void set_box_text(EditBox box, std::string_view text) override;
  void append_box_text(EditBox box, std::string_view text) override;
  void add_list_item(TimeList list, std::string_view text) override;
  void select_list_item(TimeList list, int index) override;
  Text list_text(TimeList list) const override;
  Text part_text(int part) const override;
  void set_part_text(int part, std::string_view text) override;
  void start_timer(WindowTimer timer) override;
  void close_window() override;

  platform::qt::SecondTimer& trigger_timer() { return trigger_timer_; }  // 时钟1
  platform::qt::SecondTimer& clock_timer() { return clock_timer_; }      // 时钟2

 protected:
  void showEvent(QShowEvent* event) override;
  // During a run the window only hides; it closes once the run returns.
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void centre_on_screen();
  QLineEdit* line_box(EditBox box) const;

  QPlainTextEdit* log_box_ = nullptr;                 // 编辑框1
  std::array<QLineEdit*, 6> line_boxes_{};            // 编辑框2 .. 编辑框5 at 2 .. 5
  std::array<QComboBox*, 4> time_lists_{};            // 组合框1 .. 组合框3 at 1 .. 3
  std::array<QLabel*, kStatusParts> status_parts_{};  // 状态条1
  platform::qt::SecondTimer trigger_timer_;           // 时钟1
  platform::qt::SecondTimer clock_timer_;             // 时钟2
  bool centred_ = false;
};

}  // namespace ck
