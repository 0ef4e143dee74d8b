// What a user sees and touches in the Qt window: the single-line boxes keep
// no pasted line break, and every text the window shows fits its control in
// the font actually in use.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/qt/main_window.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/seams/clock_seam.h"
#include "platform/seams/files_seam.h"
#include "tests/app/qt/qt_app.h"
#include "tests/support/support.h"

// Widget texts print as UTF-8 in a failure message.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace ck {
namespace {

namespace fs = std::filesystem;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

class WindowTextsTest : public ::testing::Test {
 protected:
  ck::testing::TempDir tmp_;
  platform::ScopedProgramDirectory program_directory_{platform::path_text(tmp_.path())};
};

TEST_F(WindowTextsTest, SingleLineBoxesDropPastedLineBreaks) {
  MainWindow window;
  struct Case {
    const char* box_text;  // before the paste
    int caret;
    const char* pasted;
    const char* result;
    int caret_after;
  };
  const Case cases[] = {
      {"", 0, "\r\nvwz_vuserid=42;", "vwz_vuserid=42;", 15},  // at the start
      {"", 0, "a=1;\r\n b=2;\nc=3;\r", "a=1; b=2;c=3;", 13},  // in the middle, and CR alone
      {"", 0, "vwz_vuserid=42;\r\n", "vwz_vuserid=42;", 15},  // at the end, as browsers copy
      {"XY", 1, "\n1\r\n2\n", "X12Y", 3},                     // into a text, the caret kept
      {"key", 3, "\r\n", "key", 3},                           // nothing but a break
  };
  QClipboard* clipboard = QApplication::clipboard();
  for (const char* name : {"编辑框2", "编辑框3", "编辑框4", "编辑框5"}) {
    auto* box = window.findChild<QLineEdit*>(q(name));
    ASSERT_NE(box, nullptr) << name;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " pasting " + ck::testing::hex(c.pasted));
      box->setText(q(c.box_text));
      box->setCursorPosition(c.caret);
      clipboard->setText(q(c.pasted));
      ASSERT_EQ(clipboard->text(), q(c.pasted));
      box->paste();
      EXPECT_EQ(box->text(), q(c.result));
      EXPECT_EQ(box->cursorPosition(), c.caret_after);
    }
  }
  // What the workflow reads is the joined text.
  auto* cookie = window.findChild<QLineEdit*>(q("编辑框2"));
  cookie->clear();
  clipboard->setText(q("a=1;\r\nvwz_vuserid=42;\r\n"));
  cookie->paste();
  EXPECT_EQ(window.cookie_text(), "a=1;vwz_vuserid=42;");
}

double date_of(int year, int month, int day, int hour, int minute, int second) {
  return platform::system_time_to_variant_time(
             {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second})
      .value_or(0);
}

// The rectangle a QLineEdit draws its text in: the style's contents rect
// less the 2-pixel margin the line edit keeps on either side.
QRect text_area(const QLineEdit& box) {
  QStyleOptionFrame option;
  option.initFrom(&box);
  option.rect = box.rect();
  option.lineWidth = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
  return contents.marginsRemoved(box.textMargins()).adjusted(2, 0, -2, 0);
}

// The rectangle a QLabel draws its text in: inside its frame and margin, the
// indent taken off the side the text is aligned to.
QRect text_area(const QLabel& label) {
  QRect r = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
  if (indent > 0) r.setLeft(r.left() + indent);
  return r;
}

::testing::AssertionResult fits(const QString& text, const QFontMetrics& metrics, const QRect& area) {
  const int width = metrics.horizontalAdvance(text);
  if (width <= area.width() && metrics.height() <= area.height()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" needs " << width << " x "
                                       << metrics.height() << " px, has " << area.width() << " x " << area.height();
}

TEST_F(WindowTextsTest, EveryTextFitsItsControl) {
  // The widest clock text: two-digit month, day and hour.
  platform::ScopedFakeClock clock(date_of(2026, 12, 28, 23, 58, 59));
  MainWindow window;
  window.trigger_timer().stop();
  window.clock_timer().stop();
  window.show();
  window.on_clock_tick();
  window.set_countdown_text("23:59:59");
  window.set_status_part_text(3, "888888");
  ck::testing::run_event_loop(20);

  struct Shown {
    const char* control;
    const char* text;
  };
  const Shown labels[] = {
      {"标签1", "设置定时时间："},
      {"透明标签3", "倒计时"},
      {"透明标签1", "ck"},
      {"透明标签2", "vstk"},
      {"透明标签4", "Server密钥,用于Zarvo通知签到结果"},
      {"part0", "现行时间："},
      {"part1", "2026/12/28 23:58:59"},
      {"part2", "累计签到成功天数："},
      {"part3", "888888"},
  };
  for (const Shown& s : labels) {
    auto* label = window.findChild<QLabel*>(q(s.control));
    ASSERT_NE(label, nullptr) << s.control;
    EXPECT_EQ(label->text(), q(s.text)) << s.control;
    EXPECT_TRUE(fits(label->text(), label->fontMetrics(), text_area(*label))) << s.control;
  }

  auto* countdown = window.findChild<QLineEdit*>(q("编辑框4"));
  ASSERT_NE(countdown, nullptr);
  EXPECT_TRUE(fits(countdown->text(), countdown->fontMetrics(), text_area(*countdown)));

  for (const char* name : {"组合框1", "组合框2", "组合框3"}) {
    auto* list = window.findChild<QComboBox*>(q(name));
    ASSERT_NE(list, nullptr) << name;
    list->setCurrentIndex(list->count() - 1);  // "23" or "59"
    EXPECT_TRUE(fits(list->currentText(), list->lineEdit()->fontMetrics(), text_area(*list->lineEdit()))) << name;
  }

  // The screenshot of the README: the widest clock, and the countdown to
  // 23:48:59 that the next tick would show, 23:49:59.
  window.select_list_item(TimeList::minute, 48);
  window.update_countdown(23, 58, 59);
  EXPECT_EQ(window.countdown_text(), "23:49:59");
  window.set_status_part_text(3, "1");
  window.set_box_text(EditBox::cookie, "vwz_vuserid=42; vwz_vusession=abc;");
  window.set_box_text(EditBox::vstk, "f00d");
  window.set_box_text(EditBox::server_key, "SCT123");
  window.append_log(ck::testing::gbk("2026/12/28 23:58:58 签到成功获得成长值：10\r\n"));
  ck::testing::run_event_loop(20);
  const char* dir = std::getenv("CK_BUILD_DIR");
  const fs::path folder = fs::path(dir ? dir : ".") / "screenshots";
  fs::create_directories(folder);
  // Under QT_SCALE_FACTOR=1.5 the grab has 1.5 device pixels a pixel.
  const QImage image = window.grab().toImage();
  const int percent = qRound(image.devicePixelRatio() * 100);
  const fs::path file = folder / (percent == 100 ? "linux.png" : "linux_" + std::to_string(percent) + ".png");
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  std::printf("screenshot: %s\n", file.c_str());
}

}  // namespace
}  // namespace ck
