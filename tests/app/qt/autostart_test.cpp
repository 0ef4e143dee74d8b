// The start-with-the-system item: the status bar's context menu of a real
// window (its check read fresh at every opening, a click toggling the
// folder's XDG autostart entry), and the entries themselves as the desktop
// reads them (desktop-file-validate, the Exec line naming the program by its
// absolute, escaped path, one entry per folder, a moved folder unchecked).
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/qt/main_window.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/seams/files_seam.h"
#include "tests/app/qt/qt_app.h"
#include "tests/support/support.h"

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::hex;

// Sets an environment variable (or unsets it) for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<fs::path> entries_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) found.push_back(e.path());
  return found;
}

std::string exec_line_of(const fs::path& entry) {
  const std::string text = testing::read_whole_file(entry);
  const std::size_t at = text.find("\nExec=");
  if (at == std::string::npos) return {};
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// "" when desktop-file-validate accepts the entry (or is not installed:
// then the reason is skipped over), else what it said.
std::string validate(const fs::path& entry) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return {};
  const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
  std::string said;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) said += buffer;
    if (::pclose(p) != 0 && said.empty()) said = "failed";
  }
  return said;
}

class AutostartTest : public ::testing::Test {
 protected:
  fs::path autostart_folder() const { return tmp_.path() / "config" / "autostart"; }

  testing::TempDir tmp_;
  platform::ScopedProgramDirectory program_directory_{platform::path_text(tmp_.path())};
  ScopedEnv config_{"XDG_CONFIG_HOME", (tmp_.path() / "config").string()};
};

// Opens the status bar's menu as a right click on its first part does, and
// answers the item in it.
QAction* open_menu(MainWindow& window) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* part = window.findChild<QLabel*>(QStringLiteral("part0"));
  if (!part) return nullptr;
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), part->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(part, &click);
  auto* menu = window.findChild<QMenu*>(QStringLiteral("autostart_menu"));
  return menu ? menu->findChild<QAction*>(QStringLiteral("autostart_item")) : nullptr;
}

void close_menu(QAction* item) {
  if (auto* menu = qobject_cast<QMenu*>(item->parent())) menu->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AutostartTest, TheStatusBarMenuItemShowsAndTogglesThisFoldersEntry) {
  MainWindow window;
  window.show();
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string expected_exec = "Exec=\"" + self.string() + "\"";

  QAction* item = open_menu(window);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), QString::fromUtf8("开机自动启动"));
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  close_menu(item);

  const auto entries = entries_in(autostart_folder());
  ASSERT_EQ(entries.size(), 1u);
  const fs::path entry = entries[0];
  EXPECT_EQ(entry.filename().string().rfind("vipcheckin-", 0), 0u) << entry;
  EXPECT_EQ(entry.extension(), ".desktop");
  EXPECT_EQ(exec_line_of(entry), expected_exec);
  EXPECT_EQ(validate(entry), "");
  item = open_menu(window);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->isChecked());
  close_menu(item);

  // The entry naming the program at a path it had before a move: unchecked
  // at the next opening, and a click writes the path of now.
  std::string text = testing::read_whole_file(entry);
  text.replace(text.find(expected_exec), expected_exec.size(), "Exec=\"/old/place/vipcheckin\"");
  testing::write_whole_file(entry, text);
  item = open_menu(window);
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  close_menu(item);
  EXPECT_EQ(exec_line_of(entry), expected_exec);

  item = open_menu(window);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  close_menu(item);
  EXPECT_FALSE(fs::exists(entry));
}

TEST_F(AutostartTest, AChangeThatCannotBeMadeIsNamedInTheLog) {
  // The configuration folder is a file: no autostart folder can be made in it.
  testing::write_whole_file(tmp_.path() / "config", "not a folder");
  MainWindow window;
  window.show();
  QAction* item = open_menu(window);
  ASSERT_TRUE(item);
  item->trigger();
  close_menu(item);
  const std::string log = window.log_text();
  const std::string words = testing::gbk(" 无法更改开机自动启动：本用户写不了启动项，请检查权限后再试\r\n");
  ASSERT_GE(log.size(), words.size()) << hex(log);
  EXPECT_EQ(log.substr(log.size() - words.size()), words) << hex(log);
  item = open_menu(window);
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->isChecked());
  close_menu(item);
}

TEST_F(AutostartTest, EachFolderHasItsOwnEntryNamingItsProgramEscaped) {
  // Blanks, %, $, ", ` and \ in the folder's name, each escaped as a desktop
  // entry's Exec wants it.
  const fs::path a = tmp_.path() / "a b%c$d\"e`f\\g" / "vipcheckin";
  const fs::path b = tmp_.path() / "second" / "vipcheckin";
  ASSERT_TRUE(platform::set_autostart(a, true));
  ASSERT_TRUE(platform::set_autostart(b, true));
  ASSERT_EQ(entries_in(autostart_folder()).size(), 2u);
  EXPECT_TRUE(platform::autostart_is_on(a));
  EXPECT_TRUE(platform::autostart_is_on(b));
  const fs::path entry_a = autostart_folder() / (platform::autostart_entry_name(a) + ".desktop");
  EXPECT_EQ(exec_line_of(entry_a),
            "Exec=\"" + tmp_.path().string() + "/a b%%c\\\\$d\\\\\"e\\\\`f\\\\\\\\g/vipcheckin\"");
  EXPECT_EQ(validate(entry_a), "");

  // The same folder spelt another way is the same entry.
  EXPECT_TRUE(platform::autostart_is_on(tmp_.path() / "second" / "." / "vipcheckin"));

  // Moved: the entry of the old place stays, the new place is unchecked
  // until the item is clicked there.
  fs::create_directories(b.parent_path());
  fs::rename(b.parent_path(), tmp_.path() / "moved");
  const fs::path moved = tmp_.path() / "moved" / "vipcheckin";
  EXPECT_FALSE(platform::autostart_is_on(moved));
  ASSERT_TRUE(platform::set_autostart(moved, true));
  EXPECT_TRUE(platform::autostart_is_on(moved));
  EXPECT_EQ(entries_in(autostart_folder()).size(), 3u);

  ASSERT_TRUE(platform::set_autostart(a, false));
  EXPECT_FALSE(platform::autostart_is_on(a));
  EXPECT_TRUE(platform::autostart_is_on(b));
  EXPECT_EQ(entries_in(autostart_folder()).size(), 2u);
}

TEST_F(AutostartTest, TheEntryGoesWhereTheXdgRulesSay) {
  const fs::path home = tmp_.path() / "home";
  ScopedEnv home_env("HOME", home.string());
  struct Case {
    std::optional<std::string> config_home;
    fs::path folder;
  };
  const Case cases[] = {
      {(tmp_.path() / "elsewhere").string(), tmp_.path() / "elsewhere" / "autostart"},
      {std::nullopt, home / ".config" / "autostart"},
      {std::string(""), home / ".config" / "autostart"},
      {std::string("relative"), home / ".config" / "autostart"},  // not absolute: ignored
  };
  const fs::path program = tmp_.path() / "p" / "vipcheckin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config_home.value_or("(unset)"));
    ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
    ASSERT_TRUE(platform::set_autostart(program, true));
    EXPECT_TRUE(fs::exists(c.folder / (platform::autostart_entry_name(program) + ".desktop")));
    ASSERT_TRUE(platform::set_autostart(program, false));
    EXPECT_TRUE(entries_in(c.folder).empty());
  }
}

// The window with the status bar's menu open, for the README: the window
// and the menu grabbed apart (offscreen has no screen to grab) and put
// together where the menu pops up.
TEST_F(AutostartTest, Screenshot) {
  MainWindow window;
  window.trigger_timer().stop();
  window.clock_timer().stop();
  window.set_status_part_text(1, "2026/12/28 23:58:59");
  window.show();
  QAction* item = open_menu(window);
  ASSERT_TRUE(item);
  auto* menu = qobject_cast<QMenu*>(item->parent());
  ASSERT_TRUE(menu);
  testing::run_event_loop(100);
  ASSERT_TRUE(menu->isVisible());

  QImage image = window.grab().toImage();
  const QImage popup = menu->grab().toImage();
  const qreal scale = image.devicePixelRatio();
  const QPoint at = window.mapFromGlobal(menu->pos());
  QImage canvas(QSize(std::max(image.width(), qRound((at.x() * scale)) + popup.width()),
                      std::max(image.height(), qRound(at.y() * scale) + popup.height())),
                QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.drawImage(qRound(at.x() * scale), qRound(at.y() * scale), popup);
  }
  close_menu(item);

  const char* dir = std::getenv("CK_BUILD_DIR");
  const fs::path folder = fs::path(dir ? dir : ".") / "screenshots";
  fs::create_directories(folder);
  const fs::path file = folder / "autostart_menu.png";
  ASSERT_TRUE(canvas.save(QString::fromStdString(file.string()), "PNG"));
  std::printf("screenshot: %s\n", file.c_str());
}

}  // namespace
}  // namespace ck
