/*
 * Tests the Qt main window: the names, places and captions of its controls, its fixed frame, the
 * settings file read from and written beside the program, the three time lists, the log box, the
 * status bar parts, its two timers, and a close that arrives while a run is under way. The fixture
 * points the program directory at a temporary folder, so `MainWindow::settings_path()` and the
 * `save` helper both land on that folder's 软件配置.ini. TearDown checks that each test leaves COM
 * initialised to the depth it found and no `ComObject` alive. Tests that need the fake service
 * skip themselves when it cannot run, and the timer tests drive the window with a fake clock.
 */
#include "app/qt/main_window.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "checkin/refresh.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/message_pump.h"
#include "platform/profile.h"
#include "platform/qt/message_pump.h"
#include "platform/seams/clock_seam.h"
#include "platform/seams/files_seam.h"
#include "tests/app/qt/qt_app.h"
#include "tests/support/fake_service.h"
#include "tests/support/native_file.h"
#include "tests/support/support.h"

namespace ck {
namespace {

using ck::testing::gbk;
using ck::testing::hex;
namespace fs = std::filesystem;

// Object names and captions here are Chinese, so every literal is decoded as UTF-8 before it is
// compared with Qt text.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Finds a descendant by object name; `findChild` searches recursively, so controls inside 分组框1 are
// found too, and a missing name gives nullptr.
template <class T>
T* child(const QWidget& window, const char* name) {
  return window.findChild<T*>(q(name));
}

// Gives 0 when the fields cannot be converted to a variant time.
double date_of(int year, int month, int day, int hour, int minute, int second) {
  return platform::system_time_to_variant_time(
             {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second})
      .value_or(0);
}

class MainWindowTest : public ::testing::Test {
 protected:
  // Recorded here so TearDown can check that the test's windows left the COM depth as they found
  // it.
  void SetUp() override { com_depth_ = platform::com_init_depth(); }
  void TearDown() override {
    EXPECT_EQ(platform::com_init_depth(), com_depth_);
    EXPECT_EQ(platform::ComObject::live_count(), 0);
  }

  fs::path settings_file() const { return tmp_.path() / "软件配置.ini"; }
  std::string settings_bytes() const { return ck::testing::read_whole_file(settings_file()); }
  // ASSERT_TRUE in a helper returns only from the helper; the calling test goes on after a failed
  // write.
  void save(const char* section, const char* key, std::string_view value) const {
    ASSERT_TRUE(platform::write_private_profile_string(gbk(section), gbk(key), value, MainWindow::settings_path()));
  }

  ck::testing::TempDir tmp_;
  // Declared after `tmp_`, so the folder exists before the redirection and is removed only after
  // it is undone.
  platform::ScopedProgramDirectory program_directory_{platform::path_text(tmp_.path())};
  int com_depth_ = 0;
};

TEST_F(MainWindowTest, ControlsHaveTheirNamesPlacesAndCaptions) {
  MainWindow window;
  enum Kind { group, label, combo, line, log };
  struct Control {
    const char* name;
    Kind kind;
    const char* parent;  // nullptr: the window
    QRect geometry;
    const char* caption;
  };
  // Each geometry is relative to the control's parent, so 分组框1 sits 3 pixels above the window's
  // top edge.
  const Control controls[] = {
      {"分组框1", group, nullptr, {0, -3, 344, 211}, nullptr},
      {"标签1", label, "分组框1", {8, 8, 80, 24}, "设置定时时间："},
      {"组合框1", combo, "分组框1", {88, 10, 40, 20}, nullptr},
      {"组合框2", combo, "分组框1", {140, 10, 40, 20}, nullptr},
      {"组合框3", combo, "分组框1", {196, 10, 40, 20}, nullptr},
      {"透明标签3", label, nullptr, {241, 6, 40, 24}, "倒计时"},
      {"编辑框4", line, nullptr, {280, 7, 56, 20}, nullptr},
      {"编辑框1", log, nullptr, {8, 32, 328, 112}, nullptr},
      {"透明标签1", label, "分组框1", {8, 152, 24, 24}, "ck"},
      {"编辑框2", line, "分组框1", {29, 152, 203, 24}, nullptr},
      {"透明标签2", label, "分组框1", {241, 150, 24, 24}, "vstk"},
      {"编辑框3", line, "分组框1", {271, 152, 65, 24}, nullptr},
      {"透明标签4", label, nullptr, {9, 178, 191, 24}, "Server密钥,用于Zarvo通知签到结果"},
      {"编辑框5", line, nullptr, {201, 178, 136, 24}, nullptr},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* w = child<QWidget>(window, c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), c.geometry);
    // A control whose parent is the window expects an empty name, because the window itself has no
    // object name.
    EXPECT_EQ(w->parentWidget()->objectName(), c.parent ? q(c.parent) : QString());
    // Rules out a control sitting in some other unnamed widget, which the name check alone would
    // accept.
    EXPECT_EQ(w->parentWidget() == &window, c.parent == nullptr);
    switch (c.kind) {
      case group: EXPECT_NE(qobject_cast<QGroupBox*>(w), nullptr); break;
      case label:
        ASSERT_NE(qobject_cast<QLabel*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), q(c.caption));
        EXPECT_FALSE(w->autoFillBackground());
        break;
      case combo:
        ASSERT_NE(qobject_cast<QComboBox*>(w), nullptr);
        EXPECT_TRUE(qobject_cast<QComboBox*>(w)->isEditable());
        break;
      case line: {
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(e, nullptr);
        // The largest int means no length limit has been set; Qt's own default is 32767.
        EXPECT_EQ(e->maxLength(), std::numeric_limits<int>::max());
        EXPECT_TRUE(e->hasFrame());
        EXPECT_EQ(e->palette().color(QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::white));
        break;
      }
      case log: {
        auto* e = qobject_cast<QPlainTextEdit*>(w);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(e->palette().color(QPalette::Base), QColor(0, 0, 0));
        EXPECT_EQ(e->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(e->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(e->isReadOnly());
        EXPECT_EQ(e->frameShadow(), QFrame::Sunken);
        break;
      }
    }
  }

  // The status bar: docked at the bottom, four fixed parts.
  QWidget* bar = child<QWidget>(window, "状态条1");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(0, 208, 344, 20));
  // The parts lie side by side: part 0 at x 0, part 1 at 60, part 2 at 180, part 3 at 290, 335
  // pixels in all.
  const int widths[] = {60, 120, 110, 45};
  int left = 0;
  for (int i = 0; i < 4; ++i) {
    auto* part = bar->findChild<QLabel*>(QStringLiteral("part%1").arg(i));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->geometry(), QRect(left, 0, widths[i], 20)) << "part " << i;
    left += widths[i];
  }
  // Parts 0 and 2 hold fixed captions; parts 1 and 3 start empty and are filled by the clock and
  // by runs.
  EXPECT_EQ(window.status_part_text(0), gbk("现行时间："));
  EXPECT_EQ(window.status_part_text(1), "");
  EXPECT_EQ(window.status_part_text(2), gbk("累计签到成功天数："));
  EXPECT_EQ(window.status_part_text(3), "");
  EXPECT_EQ(window.trigger_timer().objectName(), q("时钟1"));
  EXPECT_EQ(window.clock_timer().objectName(), q("时钟2"));
}

TEST_F(MainWindowTest, HasAFixedFrameWithoutMaximiseAndOpensCentred) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), q("会员每日签到"));
  EXPECT_EQ(window.size(), QSize(344, 228));
  // Equal minimum and maximum sizes make the frame fixed, which is why the resize below changes
  // nothing.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

  window.show();
  ck::testing::run_event_loop(50);
  window.resize(500, 400);
  EXPECT_EQ(window.size(), QSize(344, 228));
  const QRect area = window.screen()->availableGeometry();
  const QPoint off = window.frameGeometry().center() - area.center();
  // One pixel of slack allows for rounding when the difference in size between window and screen
  // is odd.
  EXPECT_LE(std::abs(off.x()), 1) << off.x();
  EXPECT_LE(std::abs(off.y()), 1) << off.y();
}

TEST_F(MainWindowTest, FirstStartWithoutASettingsFile) {
  MainWindow window;
  EXPECT_EQ(window.cookie_text(), "");
  EXPECT_EQ(window.vstk_text(), "");
  EXPECT_EQ(window.server_key_text(), "");
  EXPECT_FALSE(fs::exists(settings_file())) << "start-up writes nothing";

  struct List {
    const char* name;
    int count;
  };
  // The hour list holds 24 items and the minute and second lists 60 each; item i reads as i with
  // no leading zero.
  for (const List& l : {List{"组合框1", 24}, List{"组合框2", 60}, List{"组合框3", 60}}) {
    auto* list = child<QComboBox>(window, l.name);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), l.count) << l.name;
    for (int i = 0; i < l.count; ++i) EXPECT_EQ(list->itemText(i), QString::number(i)) << l.name;
    EXPECT_EQ(list->currentIndex(), 0);
  }
  EXPECT_EQ(window.hour_text() + ":" + window.minute_text() + ":" + window.second_text(), "0:0:0");

  // Both timers run from construction, before the window is shown.
  EXPECT_TRUE(window.trigger_timer().is_active());
  EXPECT_TRUE(window.clock_timer().is_active());
}

TEST_F(MainWindowTest, SettingsComeFromTheFileBesideTheProgram) {
  // The settings path is joined with a backslash, not the platform's own separator.
  EXPECT_EQ(MainWindow::settings_path(), platform::path_text(tmp_.path()) + gbk("\\软件配置.ini"));
  save("【CK】", "CK", "a=1; vwz_vuserid=42;");
  save("【vstk】", "vstk", "token-1");
  save("【Sever密钥】", "Sever密钥", gbk("键值"));
  MainWindow window;
  EXPECT_EQ(window.cookie_text(), "a=1; vwz_vuserid=42;");
  EXPECT_EQ(window.vstk_text(), "token-1");
  EXPECT_EQ(child<QLineEdit>(window, "编辑框3")->text(), q("token-1"));
  EXPECT_EQ(child<QLineEdit>(window, "编辑框5")->text(), q("键值"));
  // The box holds decoded text while `server_key_text` gives it back as GBK bytes.
  EXPECT_EQ(window.server_key_text(), gbk("键值")) << hex(window.server_key_text());
}

TEST_F(MainWindowTest, AnEditIsNotSavedOnClose) {
  save("【CK】", "CK", "old cookie");
  const std::string before = settings_bytes();
  {
    MainWindow window;
    window.show();
    child<QLineEdit>(window, "编辑框2")->setText(q("edited cookie"));
    EXPECT_EQ(window.cookie_text(), "edited cookie") << "the box is the live value";
    window.close();
  }
  EXPECT_EQ(settings_bytes(), before);
  MainWindow next;
  EXPECT_EQ(next.cookie_text(), "old cookie");
}

TEST_F(MainWindowTest, SaveSettingsWritesTheThreeBoxesInOrderForItsOwnerOnly) {
  {
    MainWindow window;
    child<QLineEdit>(window, "编辑框2")->setText(q("c=1"));
    child<QLineEdit>(window, "编辑框3")->setText(q("v1"));
    child<QLineEdit>(window, "编辑框5")->setText(q("密"));
    CheckInHost& host = window;
    // Each key is written as key=value with CR LF endings, followed by the time section taken from
    // the lists, which here still read 0:0:0.
    host.save_settings();
  }
  const std::string expected =
      gbk("[【CK】]\r\nCK=c=1\r\n[【vstk】]\r\nvstk=v1\r\n[【Sever密钥】]\r\nSever密钥=密\r\n"
          "[【定时时间】]\r\n时=0\r\n分=0\r\n秒=0\r\n");
  EXPECT_EQ(settings_bytes(), expected) << hex(settings_bytes());
  struct stat st {};
  ASSERT_EQ(::stat(settings_file().c_str(), &st), 0);
  // A save leaves the file readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next start shows what was saved; a later save keeps the file's shape.
  MainWindow next;
  EXPECT_EQ(next.vstk_text(), "v1");
  child<QLineEdit>(next, "编辑框3")->setText(q("v2"));
  next.save_settings();
  std::string changed = expected;
  // Replaces the seven bytes of "vstk=v1" to show that a second save changes only that value.
  changed.replace(changed.find("vstk=v1"), 7, "vstk=v2");
  EXPECT_EQ(settings_bytes(), changed) << hex(settings_bytes());
}

// The time picked in the lists is saved with the boxes after a membership
// success, and the next start shows it again.
TEST_F(MainWindowTest, TheChosenTimeSurvivesARestart) {
  if (std::string reason = ck::testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  ck::testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  {
    MainWindow window;
    child<QLineEdit>(window, "编辑框2")->setText(q("a=1;vwz_vusession=OLD;vwz_vuserid=42;"));
    child<QLineEdit>(window, "编辑框3")->setText(q("f3a9c1"));
    // Item i reads as i, so these indices choose 7:30:15.
    child<QComboBox>(window, "组合框1")->setCurrentIndex(7);
    child<QComboBox>(window, "组合框2")->setCurrentIndex(30);
    child<QComboBox>(window, "组合框3")->setCurrentIndex(15);
    // Runs a check-in against the fake service; part 3 reading "2" shows the run has finished
    // before the window goes away.
    refresh_session(window);
    ASSERT_EQ(window.status_part_text(3), "2");
  }
  EXPECT_NE(settings_bytes().find(gbk("[【定时时间】]\r\n时=7\r\n分=30\r\n秒=15\r\n")), std::string::npos)
      << hex(settings_bytes());
  MainWindow next;
  EXPECT_EQ(next.hour_text() + ":" + next.minute_text() + ":" + next.second_text(), "7:30:15");
  EXPECT_EQ(child<QComboBox>(next, "组合框1")->currentIndex(), 7);
  EXPECT_EQ(child<QComboBox>(next, "组合框2")->currentIndex(), 30);
  EXPECT_EQ(child<QComboBox>(next, "组合框3")->currentIndex(), 15);
  EXPECT_EQ(next.cookie_text(), "a=1;vwz_vusession=OLD;vwz_vuserid=42;");
}

// A saved time that is not one of a list's items starts that list at 0, as
// a missing one does; the other lists keep theirs, and the boxes load alike.
TEST_F(MainWindowTest, ASavedTimeThatIsNoItemOfItsListStartsItAt0) {
  struct Case {
    const char* time_section;
    int hour, minute, second;
  };
  // Only a value spelt exactly as an item chooses it: "08", "+5", "005", "7:30:15" and the
  // full-width "1５" match no item, 60 and 24 lie past their lists, and an empty value or "x"
  // matches nothing. The blanks around " 7 " are dropped, and each list falls back to 0 on its
  // own.
  const Case cases[] = {
      {"", 0, 0, 0},
      {"[【定时时间】]\r\n时=23\r\n分=59\r\n秒=0\r\n", 23, 59, 0},
      {"[【定时时间】]\r\n时=08\r\n分=60\r\n秒=x\r\n", 0, 0, 0},
      {"[【定时时间】]\r\n时=24\r\n分=5\r\n秒=-1\r\n", 0, 5, 0},
      {"[【定时时间】]\r\n时 = 7 \r\n分=+5\r\n秒=\r\n", 7, 0, 0},
      {"[【定时时间】]\r\n时=7:30:15\r\n分=005\r\n秒=1５\r\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_section);
    // The time section is put between the CK and vstk sections, so the boxes must load whatever
    // section order the file uses.
    ck::testing::write_whole_file(
        settings_file(), gbk(std::string("[【CK】]\r\nCK=a=1\r\n") + c.time_section + "[【vstk】]\r\nvstk=v1\r\n"));
    MainWindow window;
    EXPECT_EQ(window.cookie_text(), "a=1");
    EXPECT_EQ(window.vstk_text(), "v1");
    EXPECT_EQ(window.hour_text() + ":" + window.minute_text() + ":" + window.second_text(),
              std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second));
    EXPECT_EQ(child<QComboBox>(window, "组合框1")->currentIndex(), c.hour);
    EXPECT_EQ(child<QComboBox>(window, "组合框2")->currentIndex(), c.minute);
    EXPECT_EQ(child<QComboBox>(window, "组合框3")->currentIndex(), c.second);
  }
}

// A run whose save cannot replace the settings file (read-only) leaves the
// file whole and says so in one log line; its outcome is still counted. Once
// the file may be written, the next run's save succeeds.
TEST_F(MainWindowTest, AFailedSaveLeavesTheFileWholeAndSaysSoInTheLog) {
  if (std::string reason = ck::testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  ck::testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  save("【CK】", "CK", "a=1;vwz_vusession=OLD;vwz_vuserid=42;");
  const std::string before = settings_bytes();
  MainWindow window;
  child<QLineEdit>(window, "编辑框3")->setText(q("f3a9c1"));
  const Text failed = gbk(" 配置保存失败，请检查软件配置.ini是否只读或被其他程序占用\r\n");
  {
    // The file is read-only only inside this scope; when it cannot be made so, the test is skipped
    // with the reason given.
    ck::testing::ReadOnlyFile read_only(settings_file());
    if (!read_only.failure().empty()) GTEST_SKIP() << read_only.failure();
    refresh_session(window);
    EXPECT_EQ(settings_bytes(), before) << hex(settings_bytes());
    // The run's outcome is counted even though its save failed.
    EXPECT_EQ(window.status_part_text(3), "2");
  }
  const Text log = window.log_text();
  ASSERT_NE(log.find(failed), std::string::npos) << hex(log);
  // The first and last places of the line agree, so the failure is logged exactly once.
  EXPECT_EQ(log.find(failed), log.rfind(failed)) << hex(log);

  // Now that the file may be written, the save holds the boxes as they are: an empty key from box
  // 5 and the lists still at 0:0:0.
  refresh_session(window);
  EXPECT_EQ(settings_bytes(),
            gbk("[【CK】]\r\nCK=a=1;vwz_vusession=OLD;vwz_vuserid=42;\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                "[【Sever密钥】]\r\nSever密钥=\r\n[【定时时间】]\r\n时=0\r\n分=0\r\n秒=0\r\n"))
      << hex(settings_bytes());
  // The last failure line is still the first one, so the second run added none.
  EXPECT_EQ(window.log_text().rfind(failed), log.find(failed)) << "no second failure line";
}

// The window closed while a run waits for its answers hides at once; the
// run goes on with the boxes and saves and pushes what they hold. Shown
// again meanwhile (as a second start in the folder shows it), the window
// stays open: the close is withdrawn.
TEST_F(MainWindowTest, AWindowClosedDuringARunGoesOnceTheRunHasReturned) {
  if (std::string reason = ck::testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  ck::testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  // With the Qt pump installed, the run's yields deliver the queued close and show; the no-op pump
  // is put back at the end.
  platform::qt::install_qt_message_pump();
  // The clock reads 8:30:05, the same time the lists are set to below, and being fixed it stays
  // there through the run.
  platform::ScopedFakeClock clock(date_of(2026, 12, 11, 8, 30, 5));
  for (const bool show_again : {false, true}) {
    SCOPED_TRACE(show_again ? "shown again during the run" : "closed");
    // Each pass starts with no requests recorded and no settings file, so the bytes and the single
    // push checked belong to that pass alone.
    service.clear_requests();
    fs::remove(settings_file());
    MainWindow window;
    window.show();
    // The run is started here, not by a tick.
    window.trigger_timer().stop();
    window.clock_timer().stop();
    child<QLineEdit>(window, "编辑框2")->setText(q("a=1;vwz_vusession=OLD;vwz_vuserid=42;"));
    child<QLineEdit>(window, "编辑框3")->setText(q("f3a9c1"));
    child<QLineEdit>(window, "编辑框5")->setText(q("SCT12345"));
    window.select_list_item(TimeList::hour, 8);
    window.select_list_item(TimeList::minute, 30);
    window.select_list_item(TimeList::second, 5);
    // Delivered when the run yields to the window, in this order.
    QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
    if (show_again) QMetaObject::invokeMethod(&window, &QWidget::show, Qt::QueuedConnection);

    // The call returns only when the run has ended, so the checks below see its saved file and its
    // push.
    window.on_trigger_tick();

    EXPECT_EQ(settings_bytes(),
              gbk("[【CK】]\r\nCK=a=1;vwz_vusession=OLD;vwz_vuserid=42;\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                  "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n[【定时时间】]\r\n时=8\r\n分=30\r\n秒=5\r\n"))
        << hex(settings_bytes());
    const auto push = service.requests(ck::testing::Endpoint::push);
    ASSERT_EQ(push.size(), 1u);
    // The push path carries the key taken from box 5.
    EXPECT_EQ(push[0].path, "/push/SCT12345.send");
    // The window is visible only in the pass where a show followed the close.
    EXPECT_EQ(window.isVisible(), show_again);
  }
  platform::install_message_pump(nullptr);
}

TEST_F(MainWindowTest, BoxTextsCrossAsGbk) {
  MainWindow window;
  child<QLineEdit>(window, "编辑框2")->setText(q("甲a한b"));  // Hangul has no GBK code
  // Hangul has no GBK code and comes back as "?" between the GBK bytes of 甲 and the plain ASCII.
  EXPECT_EQ(window.cookie_text(), gbk("甲") + "a?b") << hex(window.cookie_text());
  window.set_countdown_text("0:19:59");
  EXPECT_EQ(child<QLineEdit>(window, "编辑框4")->text(), q("0:19:59"));
  EXPECT_EQ(window.countdown_text(), "0:19:59");
  child<QComboBox>(window, "组合框1")->setEditText(q("08"));
  // The hour text is the list's edit text as typed, "08", not the item it would match.
  EXPECT_EQ(window.hour_text(), "08");
}

TEST_F(MainWindowTest, LogLinesAreAppendedAndScrolledIntoView) {
  MainWindow window;
  window.show();
  CheckInHost& host = window;
  host.append_log(gbk("2026/12/9 18:45:21 签到成功获得成长值：10\r\n"));
  host.append_log("second\r\n");
  EXPECT_EQ(window.log_text(), gbk("2026/12/9 18:45:21 签到成功获得成长值：10\r\nsecond\r\n"));
  // Forty more lines overflow the box so that its scroll bar has a range, and once events are
  // processed it sits at the bottom.
  for (int i = 0; i < 40; ++i) host.append_log("line " + std::to_string(i) + "\r\n");
  ck::testing::run_event_loop(20);
  QScrollBar* bar = child<QPlainTextEdit>(window, "编辑框1")->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(MainWindowTest, StatusPartsAreReadAndWrittenByNumber) {
  MainWindow window;
  CheckInHost& host = window;
  host.set_status_part_text(3, "2");
  EXPECT_EQ(host.status_part_text(3), "2");
  // Numbers outside 0 to 3 are ignored when written and read back as "".
  host.set_status_part_text(4, "ignored");
  host.set_status_part_text(-1, "ignored");
  EXPECT_EQ(host.status_part_text(4), "");
  EXPECT_EQ(host.status_part_text(-1), "");
  EXPECT_EQ(host.status_part_text(0), gbk("现行时间："));
}

// Not in the window: only "1" under its own section turns the check off,
// read afresh for every run, and a save of the boxes leaves it standing.
TEST_F(MainWindowTest, TheCertificateSwitchIsReadFromTheSettingsFileAtEachCall) {
  MainWindow window;
  CheckInHost& host = window;
  struct Case {
    const char* file;
    bool off;
  };
  // Only "1", with blanks around it allowed, under the 【忽略证书错误】 section turns the check off; "0",
  // "yes" and the same key under 【CK】 do not.
  const Case cases[] = {
      {"[【CK】]\r\nCK=a=1\r\n", false},
      {"[【忽略证书错误】]\r\n忽略证书错误=1\r\n", true},
      {"[【忽略证书错误】]\r\n忽略证书错误 = 1 \r\n", true},
      {"[【忽略证书错误】]\r\n忽略证书错误=0\r\n", false},
      {"[【忽略证书错误】]\r\n忽略证书错误=yes\r\n", false},
      {"[【CK】]\r\n忽略证书错误=1\r\n", false},
  };
  for (const Case& c : cases) {
    ck::testing::write_whole_file(settings_file(), gbk(c.file));
    EXPECT_EQ(host.ignore_certificate_errors(), c.off) << c.file;
  }
  // The file still holds the last case, which has the key under 【CK】; the save leaves the switch
  // off.
  host.save_settings();
  EXPECT_FALSE(host.ignore_certificate_errors());
  save("【忽略证书错误】", "忽略证书错误", "1");
  // The switch is written outside the boxes' sections, and a later save of the boxes keeps it.
  host.save_settings();
  EXPECT_TRUE(host.ignore_certificate_errors()) << settings_bytes();
}

TEST_F(MainWindowTest, TheStatusClockShowsTheCurrentTimeEverySecond) {
  platform::ScopedFakeClock clock(date_of(2026, 12, 9, 18, 45, 21));
  MainWindow window;
  window.on_clock_tick();
  EXPECT_EQ(window.status_part_text(1), "2026/12/9 18:45:21");
  // A time of -1e9 cannot be converted, so the tick leaves part 1 empty.
  clock.set(-1e9);  // cannot be converted: the part is empty for that second
  window.on_clock_tick();
  EXPECT_EQ(window.status_part_text(1), "");

  // Through 时钟2 itself, while the event loop runs.
  clock.set(date_of(2026, 12, 9, 18, 45, 22));
  // Ends early once the predicate holds; 2.5 seconds allows for a full one-second tick of 时钟2.
  ck::testing::run_event_loop(2500, [&] { return !window.status_part_text(1).empty(); });
  EXPECT_EQ(window.status_part_text(1), "2026/12/9 18:45:22");
  clock.advance_seconds(1);
  ck::testing::run_event_loop(2500, [&] { return window.status_part_text(1) != "2026/12/9 18:45:22"; });
  EXPECT_EQ(window.status_part_text(1), "2026/12/9 18:45:23");
}

TEST_F(MainWindowTest, TheTriggerTimerCountsDownEverySecond) {
  platform::ScopedFakeClock clock(date_of(2026, 12, 9, 8, 10, 0));
  MainWindow window;  // 0:0:0 chosen
  ck::testing::run_event_loop(2500, [&] { return !window.countdown_text().empty(); });
  // The time left from 8:10:00 to the chosen 0:0:0 is 15:50:00, and the box shows one second less,
  // 15:49:59; one second later it shows 15:49:58.
  EXPECT_EQ(window.countdown_text(), "15:49:59");
  clock.advance_seconds(1);
  ck::testing::run_event_loop(2500, [&] { return window.countdown_text() != "15:49:59"; });
  EXPECT_EQ(window.countdown_text(), "15:49:58");
}

TEST_F(MainWindowTest, Screenshot) {
  // A CJK font must be there for the captions (fonts-noto-cjk).
  EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());

  save("【CK】", "CK", "vwz_vuserid=42; vwz_vusession=abc;");
  save("【vstk】", "vstk", "f00d");
  save("【Sever密钥】", "Sever密钥", "SCT123");
  platform::ScopedFakeClock clock(date_of(2026, 12, 9, 18, 45, 21));
  MainWindow window;
  // Both timers are stopped so the texts set below stay as they are while the window is grabbed.
  window.trigger_timer().stop();
  window.clock_timer().stop();
  window.show();
  window.on_clock_tick();
  window.set_countdown_text("5:14:38");
  window.append_log(gbk("2026/12/9 18:45:21 签到成功获得成长值：10\r\n"));
  window.append_log(gbk("2026/12/9 18:45:22 cookie错误或已失效\r\n"));
  window.set_status_part_text(3, "1");
  ck::testing::run_event_loop(50);

  const QImage image = window.grab().toImage();
  // Dividing by the device pixel ratio compares the grab in logical pixels.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(344, 228));
  // The log box is black with red text.
  EXPECT_EQ(image.pixelColor(QPoint(300, 130) * image.devicePixelRatio()), QColor(Qt::black));
  int red = 0;
  // This band covers the first log lines; more than 50 strongly red pixels show the text is drawn
  // in red.
  for (int y = 34; y < 60; ++y)
    for (int x = 10; x < 300; ++x) {
      const QColor c = image.pixelColor(QPoint(x, y) * image.devicePixelRatio());
      if (c.red() > 128 && c.green() < 80 && c.blue() < 80) ++red;
    }
  EXPECT_GT(red, 50);

  // The picture goes under CK_BUILD_DIR when it is set, else under the current directory.
  const char* dir = std::getenv("CK_BUILD_DIR");
  const fs::path folder = fs::path(dir ? dir : ".") / "screenshots";
  fs::create_directories(folder);
  const fs::path file = folder / "main_window.png";
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  // More than 1000 bytes shows the file holds a real picture, not just a header.
  EXPECT_GT(fs::file_size(file), 1000u);
  std::printf("screenshot: %s\n", file.c_str());
}

}  // namespace
}  // namespace ck
