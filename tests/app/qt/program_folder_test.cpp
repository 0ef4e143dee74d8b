// The program binary of this build run from folders as users have them: a
// folder whose name GBK cannot spell, two starts in one folder, copies in two
// folders, and a start after a copy was killed. The fake service on loopback
// stands in for the video service and the push service.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "app/qt/single_copy.h"
#include "platform/files.h"
#include "platform/seams/files_seam.h"
#include "tests/app/qt/qt_app.h"
#include "tests/support/fake_service.h"
#include "tests/support/program_run.h"
#include "tests/support/support.h"

namespace ck {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Endpoint;
using testing::expect_run_lines;
using testing::gbk;
using testing::hex;
using testing::Program;
using testing::wait_for;

#ifndef CK_PROGRAM_BINARY
#define CK_PROGRAM_BINARY ""
#endif

const std::string kCookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";

// The settings file as the program itself writes it.
std::string settings_bytes(const std::string& cookie) {
  return gbk("[【CK】]\r\nCK=" + cookie +
             "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n[【Sever密钥】]\r\nSever密钥=SCT12345\r\n"
             "[【定时时间】]\r\n时=0\r\n分=0\r\n秒=0\r\n");
}

// Whether a copy of the program holds `folder`: a listening socket of the
// folder's name in the abstract namespace.
bool folder_held(const fs::path& folder) {
  const std::string name = "@" + SingleCopy::name_for(folder).toStdString();
  std::ifstream table("/proc/net/unix");
  std::string line;
  while (std::getline(table, line)) {
    if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0 &&
        line[line.size() - name.size() - 1] == ' ' && line.find(" 00010000 ") != std::string::npos)
      return true;
  }
  return false;
}

// Name, size and modification time of every entry of a folder.
std::map<std::string, std::string> listing(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    entries[e.path().filename().string()] =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return entries;
}

class ProgramFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    if (testing::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
    ASSERT_TRUE(fs::exists(CK_PROGRAM_BINARY)) << CK_PROGRAM_BINARY;
    service_.emplace();
    ASSERT_TRUE(service_->running()) << service_->failure_reason();
    service_->set_answers({.score = "10", .growth_points = "5"});
  }

  // A folder holding a copy of the program and a settings file (readable by
  // all, so a save shows in its mode); returns the program's path.
  fs::path prepare(const fs::path& relative, const std::string& cookie = kCookie) {
    const fs::path folder = tmp_.path() / relative;
    fs::create_directories(folder);
    fs::copy_file(CK_PROGRAM_BINARY, folder / "vipcheckin");
    testing::write_whole_file(folder / "软件配置.ini", settings_bytes(cookie));
    ::chmod((folder / "软件配置.ini").c_str(), 0644);
    return folder / "vipcheckin";
  }
  fs::path log(const std::string& name) const { return tmp_.path() / name; }
  std::string said(const std::string& name) const { return testing::read_whole_file(log(name)); }

  // Waits for `count` notices, then one more second, in which a second run
  // would have started.
  bool wait_for_notices(std::size_t count) {
    const bool pushed = wait_for([&] { return service_->request_count(Endpoint::push) >= count; }, 60s);
    std::this_thread::sleep_for(1500ms);
    return pushed;
  }

  // The run's files in `folder`: both outcome lines, and the settings saved.
  void expect_files_of_one_run(const fs::path& folder, const std::string& cookie = kCookie) {
    expect_run_lines(testing::read_whole_file(folder / "签到结果.txt"),
                     {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")});
    EXPECT_EQ(testing::read_whole_file(folder / "软件配置.ini"), settings_bytes(cookie));
    EXPECT_EQ(fs::status(folder / "软件配置.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "the settings were saved after the membership success";
  }

  static bool ended_well(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

  std::optional<testing::FakeService> service_;
  testing::TempDir tmp_;
};

TEST_F(ProgramFolders, AFolderGbkCannotSpellHoldsTheSettingsAndTheResults) {
  const fs::path binary = prepare(fs::path("jörg") / "Öffentlich");
  Program program(binary, log("program.log"));
  ASSERT_TRUE(wait_for_notices(1)) << "no notice; the program said:\n" << said("program.log");
  EXPECT_TRUE(ended_well(program.terminate(20s))) << said("program.log");

  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].cookie, kCookie) << "the settings were read";
  EXPECT_EQ(requests[3].path, "/push/SCT12345.send");
  expect_files_of_one_run(binary.parent_path());
}

TEST_F(ProgramFolders, ASecondStartInTheSameFolderEndsAtOnceTouchingNothing) {
  const fs::path binary = prepare("会员签到");
  const fs::path folder = binary.parent_path();
  // Ten seconds before the run, room for the second start to come and go.
  Program first(binary, log("first.log"), "@2026-12-11 23:59:50");
  ASSERT_TRUE(wait_for([&] { return folder_held(folder) || first.exited(); }, 20s)) << said("first.log");
  ASSERT_FALSE(first.exited()) << said("first.log");

  const auto before = listing(folder);
  Program second(binary, log("second.log"));
  const int status = second.wait(5s);
  EXPECT_TRUE(ended_well(status)) << "wait status " << status << "; it said:\n" << said("second.log");
  EXPECT_EQ(listing(folder), before) << "the second start touched a file";
  EXPECT_EQ(service_->requests().size(), 0u);
  EXPECT_FALSE(first.exited());

  ASSERT_TRUE(wait_for_notices(1)) << said("first.log");
  EXPECT_TRUE(ended_well(first.terminate(20s))) << said("first.log");
  for (Endpoint e : {Endpoint::session_refresh, Endpoint::membership_task, Endpoint::mobile_checkin, Endpoint::push})
    EXPECT_EQ(service_->request_count(e), 1u) << static_cast<int>(e);
  EXPECT_EQ(service_->requests().size(), 4u);
  expect_files_of_one_run(folder);
}

TEST_F(ProgramFolders, CopiesInTwoFoldersRunSideBySide) {
  const std::string other_cookie = "b=2;vwz_vusession=OLD;vwz_vuserid=77;";
  const fs::path one = prepare("一");
  const fs::path two = prepare("二", other_cookie);
  Program first(one, log("one.log"));
  Program second(two, log("two.log"));
  ASSERT_TRUE(wait_for_notices(2)) << said("one.log") << said("two.log");
  EXPECT_TRUE(ended_well(first.terminate(20s))) << said("one.log");
  EXPECT_TRUE(ended_well(second.terminate(20s))) << said("two.log");

  std::multiset<std::string> mobile_cookies;
  for (const auto& r : service_->requests(Endpoint::mobile_checkin)) mobile_cookies.insert(r.cookie);
  EXPECT_EQ(mobile_cookies, (std::multiset<std::string>{"vwz_vusession=NEW;vwz_vuserid=42;main_login=wz;",
                                                        "vwz_vusession=NEW;vwz_vuserid=77;main_login=wz;"}));
  for (Endpoint e : {Endpoint::session_refresh, Endpoint::membership_task, Endpoint::push})
    EXPECT_EQ(service_->request_count(e), 2u) << static_cast<int>(e);
  expect_files_of_one_run(one.parent_path());
  expect_files_of_one_run(two.parent_path(), other_cookie);
}

TEST_F(ProgramFolders, AKilledCopyLeavesNothingThatBlocksTheNextStart) {
  const fs::path binary = prepare("签到");
  const fs::path folder = binary.parent_path();
  {
    Program killed(binary, log("killed.log"));
    ASSERT_TRUE(wait_for([&] { return folder_held(folder) || killed.exited(); }, 20s)) << said("killed.log");
    killed.kill();
  }
  EXPECT_FALSE(folder_held(folder));

  Program next(binary, log("next.log"));
  ASSERT_TRUE(wait_for_notices(1)) << "the next start did not run; it said:\n" << said("next.log");
  EXPECT_TRUE(ended_well(next.terminate(20s))) << said("next.log");
  EXPECT_EQ(service_->requests().size(), 4u);
  expect_files_of_one_run(folder);
}

// In one process, the part a second start plays towards the first: the
// first copy's window, minimised, comes back.
TEST(SingleCopy, ALaterClaimOnTheFolderShowsTheFirstWindow) {
  testing::TempDir tmp;
  fs::create_directory(tmp.path() / "a");
  fs::create_directory(tmp.path() / "b");
  auto first = std::make_unique<SingleCopy>(tmp.path() / "a");
  ASSERT_TRUE(first->claim());
  QWidget window;
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  first->set_window(&window);

  // The same folder by another spelling counts as the same folder.
  SingleCopy second(tmp.path() / "b" / ".." / "a");
  EXPECT_FALSE(second.claim());
  testing::run_event_loop(5000, [&] { return !window.isMinimized(); });
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());

  SingleCopy elsewhere(tmp.path() / "b");
  EXPECT_TRUE(elsewhere.claim());
  first.reset();
  SingleCopy after(tmp.path() / "a");
  EXPECT_TRUE(after.claim()) << "the guard ends with its holder";
}

// A copy whose folder cannot be told guards no name: neither one made up for
// every such copy nor the current directory's. It runs unguarded, as when the
// guard cannot be set up.
TEST(SingleCopy, AFolderThatCannotBeToldClaimsNoName) {
  platform::ScopedProgramDirectory unknown{Text()};
  ASSERT_EQ(platform::program_folder(), fs::path());
  SingleCopy first(platform::program_folder());
  EXPECT_TRUE(first.claim());
  SingleCopy second(platform::program_folder());
  EXPECT_TRUE(second.claim()) << "a name made up for the unknown folder";
  SingleCopy here(fs::current_path());
  EXPECT_TRUE(here.claim()) << "the current directory's name";
}

// A program the copy starts (as a desktop may, through it) does not inherit
// the folder's name: once the copy ends, the next start runs.
TEST(SingleCopy, AProgramItStartsDoesNotKeepTheFolder) {
  testing::TempDir tmp;
  auto first = std::make_unique<SingleCopy>(tmp.path());
  ASSERT_TRUE(first->claim());
  // The pipe closes when the child has replaced itself with sleep.
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(started[1]);
  char byte;
  while (::read(started[0], &byte, 1) > 0) {
  }
  ::close(started[0]);

  first.reset();
  SingleCopy next(tmp.path());
  EXPECT_TRUE(next.claim()) << "the started program kept the folder's name";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// Another user may connect to the folder's name (the abstract namespace has
// no permissions); the first copy ignores that. A child process that gives
// up root for nobody plays that user.
TEST(SingleCopy, AnotherUsersConnectionDoesNotShowTheWindow) {
  if (::getuid() != 0) GTEST_SKIP() << "making another user's connection needs root";
  testing::TempDir tmp;
  SingleCopy first(tmp.path());
  ASSERT_TRUE(first.claim());
  QWidget window;
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  first.set_window(&window);

  const std::string name = SingleCopy::name_for(tmp.path()).toStdString();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);  // sun_path[0] stays 0: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::_exit(connected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the stranger could not connect";
  testing::run_event_loop(1500, [&] { return !window.isMinimized(); });
  EXPECT_TRUE(window.isMinimized()) << "another user's connection brought the window back";

  // Our own user's later start still does.
  SingleCopy second(tmp.path());
  EXPECT_FALSE(second.claim());
  testing::run_event_loop(5000, [&] { return !window.isMinimized(); });
  EXPECT_FALSE(window.isMinimized());
}

}  // namespace
}  // namespace ck
