#include "platform/files.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "platform/profile.h"
#include "platform/seams/files_seam.h"
#include "tests/support/native_file.h"
#include "tests/support/support.h"

namespace ck::platform {
namespace {

using ck::testing::access_of;
using ck::testing::gbk;
using ck::testing::HeldFile;
using ck::testing::hex;
using ck::testing::ReadOnlyFile;
namespace fs = std::filesystem;

Text text_path(const fs::path& p) { return path_text(p); }

int entries_in(const fs::path& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// The executable's folder as the system names it.
fs::path executable_folder() {
#ifdef _WIN32
  wchar_t name[32768];
  const DWORD n = ::GetModuleFileNameW(nullptr, name, 32768);
  return fs::path(std::wstring(name, n)).parent_path();
#else
  return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

TEST(FilePaths, BackslashesSeparateNamesAndNamesAreStoredNatively) {
#ifdef _WIN32
  // Names are UTF-16 from code page 936, whatever the ANSI code page is.
  EXPECT_EQ(native_path(gbk("\\work\\程序\\软件配置.ini")).native(),
            L"\\work\\\u7A0B\u5E8F\\\u8F6F\u4EF6\u914D\u7F6E.ini");
  EXPECT_EQ(native_path("a/b\\c").native(), L"a\\b\\c");
  const fs::path root = L"\\tmp";
#else
  EXPECT_EQ(native_path(gbk("\\work\\程序\\软件配置.ini")), fs::path("/work/程序/软件配置.ini"));
  EXPECT_EQ(native_path("a/b\\c"), fs::path("a/b/c"));
  const fs::path root = "/tmp";
#endif
  // 0x81 0x5C is one GBK character whose second byte looks like a backslash.
  const Text tricky = Text("\\tmp\\") + "\x81\x5C" + "x";
  const fs::path mapped = native_path(tricky);
  EXPECT_EQ(mapped.parent_path(), root) << mapped;
  EXPECT_EQ(path_text(mapped), tricky) << hex(path_text(mapped));
  EXPECT_EQ(path_text(fs::path(u8"/work/程序")), gbk("\\work\\程序"));
  // A name GBK cannot spell keeps its place, as "?".
  EXPECT_EQ(path_text(fs::path(u8"/a/\u00C0\u0E01")), "\\a\\??");
}

TEST(ProgramDirectory, IsTheExecutablesFolderWithoutATrailingBackslash) {
  const fs::path folder = executable_folder();
  const Text dir = program_directory();
  EXPECT_EQ(dir, path_text(folder)) << hex(dir);
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '\\');
  EXPECT_EQ(native_path(dir), folder);
  EXPECT_EQ(program_folder(), folder);

  {
    ScopedProgramDirectory outer(gbk("\\outer"));
    EXPECT_EQ(program_directory(), gbk("\\outer"));
    EXPECT_EQ(program_folder(), native_path(gbk("\\outer")));
    {
      ScopedProgramDirectory inner("\\inner");
      EXPECT_EQ(program_directory(), "\\inner");
    }
    {
      // A folder that cannot be told stays unknown: no stand-in such as ".".
      ScopedProgramDirectory unknown{Text()};
      EXPECT_EQ(program_directory(), "");
      EXPECT_EQ(program_folder(), fs::path());
    }
    EXPECT_EQ(program_directory(), gbk("\\outer"));
  }
  EXPECT_EQ(program_directory(), dir);
}

// Folders whose names GBK cannot spell (or that hold a backslash): the
// program's text of such a folder still leads to the folder and its files.
TEST(ProgramDirectory, AFolderGbkCannotSpellIsStillTheFolder) {
  testing::TempDir tmp;
  struct Case {
    fs::path name;
    const char* text;  // its GBK text, after the parent's
  };
  const Case cases[] = {
      {fs::path(u8"jörg/Öffentlich"), "\\j?rg\\?ffentlich"},
#ifdef _WIN32
      {fs::path(u8"\u0E01\u0E02"), "\\??"},  // Windows names are UTF-16; these are no GBK
#else
      {fs::path("a\\b"), "\\a\\b"},
      {fs::path("bad\xFF"), "\\bad?"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path folder = tmp.path() / c.name;
    fs::create_directories(folder);
    ScopedProgramDirectory scope(folder);
    const Text dir = program_directory();
    EXPECT_EQ(dir, path_text(tmp.path()) + c.text) << hex(dir);

    EXPECT_EQ(native_path(dir), folder);
    EXPECT_EQ(program_folder(), folder);
    EXPECT_EQ(native_path(dir + gbk("\\软件配置.ini")), folder / u8"软件配置.ini");
    EXPECT_EQ(native_path(dir + "\\sub\\x"), folder / "sub" / "x");
    ASSERT_TRUE(write_whole_file(dir + gbk("\\软件配置.ini"), bytes_of("a"), FileAccess::owner_only));
    ASSERT_TRUE(append_to_file(dir + gbk("\\签到结果.txt"), bytes_of("b")));
    EXPECT_EQ(text_of(read_whole_file(dir + gbk("\\软件配置.ini"))), "a");
    EXPECT_EQ(testing::read_whole_file(folder / u8"软件配置.ini"), "a");
    EXPECT_EQ(testing::read_whole_file(folder / u8"签到结果.txt"), "b");
    // Only the folder's own text and what lies inside it are mapped so.
    EXPECT_NE(native_path(dir + "x"), fs::path(folder.native() + fs::path("x").native()))
        << "a sibling whose name merely begins the same is not inside";
  }
  // A folder GBK can spell keeps its plain text.
  ScopedProgramDirectory plain(tmp.path() / u8"程序");
  EXPECT_EQ(program_directory(), path_text(tmp.path()) + gbk("\\程序"));
}

TEST(WholeFiles, MissingReadsEmptyAndBytesRoundTripWithZeros) {
  testing::TempDir tmp;
  const Text path = text_path(tmp.path()) + gbk("\\数据.bin");
  EXPECT_TRUE(read_whole_file(path).empty());
  EXPECT_EQ(read_file_or_missing(path), std::optional<Bytes>(Bytes()));

  const Bytes bytes = {0x00, 0xC8, 0xED, 0x0D, 0x0A, 0x00, 0xFF};
  ASSERT_TRUE(write_whole_file(path, bytes));
  EXPECT_TRUE(fs::exists(tmp.path() / u8"数据.bin"));
  EXPECT_EQ(read_whole_file(path), bytes) << hex(read_whole_file(path));

  // A folder where a file is expected cannot be read, and says so.
  fs::create_directory(tmp.path() / "folder");
  EXPECT_EQ(read_file_or_missing(text_path(tmp.path() / "folder")), std::nullopt);
  EXPECT_TRUE(read_whole_file(text_path(tmp.path() / "folder")).empty());
}

TEST(WholeFiles, WriteReplacesTheFileAtomically) {
  testing::TempDir tmp;
  const fs::path file = tmp.path() / "a.txt";
  const Text path = text_path(file);
  ASSERT_TRUE(write_whole_file(path, bytes_of("old contents")));

  {
    HeldFile reader(file);
    ASSERT_TRUE(reader.is_open());
#ifdef _WIN32
    // Windows replaces no file that another program holds open: the write
    // fails and the old file stays whole.
    EXPECT_FALSE(write_whole_file(path, bytes_of("new")));
    EXPECT_EQ(text_of(read_whole_file(path)), "old contents");
    EXPECT_EQ(entries_in(tmp.path()), 1) << "no temporary file is left behind";
  }
  ASSERT_TRUE(write_whole_file(path, bytes_of("new")));
#else
    // A reader holding the old file keeps seeing all of it: the new bytes go
    // to a new file that is renamed over the old one, never written into it.
    ASSERT_TRUE(write_whole_file(path, bytes_of("new")));
    EXPECT_EQ(reader.read_from_start(), "old contents");
  }
#endif
  EXPECT_EQ(text_of(read_whole_file(path)), "new");
  EXPECT_EQ(entries_in(tmp.path()), 1) << "no temporary file is left behind";

  // Nowhere to write: nothing happens and the failure is reported.
  EXPECT_FALSE(write_whole_file(text_path(tmp.path() / "missing" / "b.txt"), bytes_of("x")));
  EXPECT_FALSE(write_whole_file("", bytes_of("x")));
  EXPECT_EQ(entries_in(tmp.path()), 1);
}

// A file that may not be written is not replaced, on either system (a rename
// on Linux would replace it all the same); once it may, it is.
TEST(WholeFiles, AReadOnlyFileIsLeftWhole) {
  testing::TempDir tmp;
  const fs::path file = tmp.path() / "a.ini";
  testing::write_whole_file(file, "old");
  {
    ReadOnlyFile read_only(file);
    if (!read_only.failure().empty()) GTEST_SKIP() << read_only.failure();
    EXPECT_FALSE(write_whole_file(text_path(file), bytes_of("new"), FileAccess::owner_only));
    EXPECT_EQ(testing::read_whole_file(file), "old");
    EXPECT_EQ(entries_in(tmp.path()), 1) << "no temporary file is left behind";
  }
  EXPECT_TRUE(write_whole_file(text_path(file), bytes_of("new"), FileAccess::owner_only));
  EXPECT_EQ(testing::read_whole_file(file), "new");
}

#ifdef _WIN32
// Sync clients and virus scanners hold files open without delete sharing for
// a moment: the replace is tried again for about a second, and a hold that
// outlasts that leaves the old file whole.
TEST(WholeFiles, AFileHeldWithoutDeleteSharingIsWaitedForAboutASecond) {
  testing::TempDir tmp;
  const fs::path file = tmp.path() / "a.ini";
  testing::write_whole_file(file, "old");
  {
    HeldFile held(file, HeldFile::Sharing::without_delete);
    ASSERT_TRUE(held.is_open());
    EXPECT_FALSE(write_whole_file(text_path(file), bytes_of("new")));
    EXPECT_EQ(testing::read_whole_file(file), "old");
    EXPECT_EQ(entries_in(tmp.path()), 1) << "no temporary file is left behind";
  }

  HeldFile held(file, HeldFile::Sharing::without_delete);
  ASSERT_TRUE(held.is_open());
  std::thread later([&] {
    ::Sleep(300);
    held.release();
  });
  EXPECT_TRUE(write_whole_file(text_path(file), bytes_of("new")));
  later.join();
  EXPECT_EQ(testing::read_whole_file(file), "new");
}
#endif

// A folder path beyond MAX_PATH (260) characters: the settings and result
// files beside a program installed that deep are read, replaced and
// appended to.
TEST(WholeFiles, PathsLongerThanMaxPath) {
  testing::TempDir tmp;
  Text folder = text_path(tmp.path());
  fs::path native = tmp.path();
  for (char c : {'a', 'b', 'c', 'd', 'e', 'f'}) {
    const std::string name = gbk("签到") + std::string(50, c);
    folder += "\\" + name;
    native = native_path(folder);
#ifdef _WIN32
    // The test's own folders, in the form that lifts the limit.
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + native.wstring()).c_str(), nullptr)) << ::GetLastError();
#else
    ASSERT_TRUE(fs::create_directory(native));
#endif
  }
  ASSERT_GT(native.native().size(), 300u);

  const Text settings = folder + gbk("\\软件配置.ini");
  ASSERT_TRUE(write_whole_file(settings, bytes_of("[s]\r\nk=1\r\n"), FileAccess::owner_only));
  const ProfileEntry entries[] = {{"s", "k", "2"}, {"t", "j", "3"}};
  ASSERT_TRUE(write_private_profile_strings(settings, entries));
  EXPECT_EQ(text_of(read_whole_file(settings)), "[s]\r\nk=2\r\n[t]\r\nj=3\r\n");
  EXPECT_EQ(get_private_profile_string("t", "j", "", 100, settings), "3");

  const Text results = folder + gbk("\\签到结果.txt");
  ASSERT_TRUE(append_to_file(results, bytes_of("one\r\n")));
  ASSERT_TRUE(append_to_file(results, bytes_of("two\r\n")));
  EXPECT_EQ(text_of(read_whole_file(results)), "one\r\ntwo\r\n");
#ifdef _WIN32
  // The folder's own removal would meet the limit.
  std::error_code ignored;
  fs::remove_all(fs::path(L"\\\\?\\" + tmp.path().wstring()), ignored);
#endif
}

#ifndef _WIN32
TEST(WholeFiles, AccessOfNewAndReplacedFiles) {
  testing::TempDir tmp;
  const mode_t old_umask = ::umask(0);
  const fs::path file = tmp.path() / "shared.txt";
  ASSERT_TRUE(write_whole_file(text_path(file), bytes_of("a")));
  EXPECT_EQ(access_of(file), "0666");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_whole_file(text_path(file), bytes_of("b")));
  EXPECT_EQ(access_of(file), "0640") << "a replaced file keeps its mode";

  const fs::path secret = tmp.path() / "secret.txt";
  ASSERT_TRUE(write_whole_file(text_path(secret), bytes_of("a"), FileAccess::owner_only));
  EXPECT_EQ(access_of(secret), "owner only");
  fs::permissions(secret,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(write_whole_file(text_path(secret), bytes_of("b"), FileAccess::owner_only));
  EXPECT_EQ(access_of(secret), "owner only") << "an owner-only file is tightened when replaced";
  ::umask(old_umask);
}
#else
TEST(WholeFiles, AccessOfNewAndReplacedFiles) {
  testing::TempDir tmp;
  // A new shared file takes what its folder passes on.
  const fs::path file = tmp.path() / "shared.txt";
  ASSERT_TRUE(write_whole_file(text_path(file), bytes_of("a")));
  EXPECT_EQ(access_of(file), "shared");

  // An owner-only file lets nobody else in, new or replacing a shared one.
  const fs::path secret = tmp.path() / "secret.txt";
  ASSERT_TRUE(write_whole_file(text_path(secret), bytes_of("a"), FileAccess::owner_only));
  EXPECT_EQ(access_of(secret), "owner only");
  ASSERT_TRUE(write_whole_file(text_path(file), bytes_of("b"), FileAccess::owner_only));
  EXPECT_EQ(access_of(file), "owner only") << "an owner-only file is tightened when replaced";

  // A replaced shared file keeps the access it had.
  ASSERT_TRUE(write_whole_file(text_path(secret), bytes_of("b")));
  EXPECT_EQ(access_of(secret), "owner only");
  EXPECT_EQ(text_of(read_whole_file(text_path(secret))), "b");
}
#endif

#ifndef _WIN32
// Links on Windows need a privilege to make; the Windows layer follows an
// existing one, but this case is Linux's.
TEST(WholeFiles, WritingThroughALinkReplacesTheFileItLeadsTo) {
  testing::TempDir tmp;
  fs::create_directories(tmp.path() / "a" / "b");
  testing::write_whole_file(tmp.path() / "a" / "b" / "real.txt", "old");
  // A relative link to an absolute link to the file; a link to nothing yet;
  // and a loop.
  fs::create_symlink(tmp.path() / "a" / "b" / "real.txt", tmp.path() / "a" / "abs");
  fs::create_symlink("a/abs", tmp.path() / "rel");
  fs::create_symlink("a/b/later.txt", tmp.path() / "dangling");
  fs::create_symlink("loop2", tmp.path() / "loop1");
  fs::create_symlink("loop1", tmp.path() / "loop2");

  ASSERT_TRUE(write_whole_file(text_path(tmp.path() / "rel"), bytes_of("new")));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "rel"));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "a" / "abs"));
  EXPECT_EQ(testing::read_whole_file(tmp.path() / "a" / "b" / "real.txt"), "new");

  ASSERT_TRUE(write_whole_file(text_path(tmp.path() / "dangling"), bytes_of("made")));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "dangling"));
  EXPECT_EQ(testing::read_whole_file(tmp.path() / "a" / "b" / "later.txt"), "made");

  EXPECT_FALSE(write_whole_file(text_path(tmp.path() / "loop1"), bytes_of("x")));
  EXPECT_EQ(entries_in(tmp.path()), 5);
  EXPECT_EQ(entries_in(tmp.path() / "a" / "b"), 2) << "no temporary file is left behind";
}

#endif

TEST(AppendToFile, CreatesTheFileThenAddsAtItsEnd) {
  testing::TempDir tmp;
  const Text path = text_path(tmp.path()) + gbk("\\签到结果.txt");
  ASSERT_TRUE(append_to_file(path, bytes_of("one\r\n")));
  ASSERT_TRUE(append_to_file(path, bytes_of(gbk("二\r\n"))));
  ASSERT_TRUE(append_to_file(path, Bytes()));
  EXPECT_EQ(text_of(read_whole_file(path)), "one\r\n" + gbk("二\r\n"));
  EXPECT_TRUE(fs::exists(tmp.path() / u8"签到结果.txt"));
  EXPECT_FALSE(append_to_file(text_path(tmp.path() / "missing" / "x.txt"), bytes_of("x")));
}

}  // namespace
}  // namespace ck::platform
