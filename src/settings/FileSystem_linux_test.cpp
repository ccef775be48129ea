#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SettingsFolderTest.h"
#include "TempFolder.h"
#include "settings/SettingsStore.h"

namespace {

const char kOld[] = "[Config]\r\nSYSLOGSERVERIP=old\r\n";

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

using PosixFiles = TempFolderTest;

TEST_F(PosixFiles, SaveKeepsPermissionBits) {
  for (const mode_t mode : {0600, 0640, 0664, 0604}) {
    SCOPED_TRACE(mode);
    const std::string path = folder.File("prog.ini");
    ASSERT_TRUE(WriteBytes(path, kOld));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(SaveSettings(TSettings{}, SettingsAt(path)));
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_NE(ReadBytes(path), kOld);
  }
}

TEST_F(PosixFiles, NewFileGetsTheUmaskBits) {
  const mode_t old_mask = umask(027);
  const std::string path = folder.File("prog.ini");
  const bool saved = SaveSettings(TSettings{}, SettingsAt(path));
  umask(old_mask);
  ASSERT_TRUE(saved);
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(PosixFiles, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  struct Case {
    const char* name;
    const char* link_text;  // what the link holds; empty: the absolute target path
    bool target_exists;
  };
  const std::string real = folder.File("real.ini");
  const Case cases[] = {
      {"absolute link", "", true},
      {"relative link", "real.ini", true},
      {"dangling link", "real.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link = folder.File("prog.ini");
    unlink(link.c_str());
    unlink(real.c_str());
    if (c.target_exists) {
      ASSERT_TRUE(WriteBytes(real, kOld));
    }
    const std::string text = c.link_text[0] ? std::string(c.link_text) : real;
    ASSERT_EQ(symlink(text.c_str(), link.c_str()), 0);
    TSettings settings;
    settings.SyslogServerIp = "new";
    ASSERT_TRUE(SaveSettings(settings, SettingsAt(link)));
    EXPECT_TRUE(IsLink(link));
    EXPECT_NE(ReadBytes(real).find("=new"), std::string::npos);
    EXPECT_EQ(CountFiles(folder.Path()), 2u);
  }
}

TEST_F(PosixFiles, LinkLoopFailsTheSave) {
  const std::string a = folder.File("a.ini");
  const std::string b = folder.File("b.ini");
  ASSERT_EQ(symlink(b.c_str(), a.c_str()), 0);
  ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
  EXPECT_FALSE(SaveSettings(TSettings{}, SettingsAt(a)));
  EXPECT_TRUE(IsLink(a));
}

// Permission bits stop an ordinary user only; tests/e2e/settings_disk_test.sh runs these as
// one when the suite runs as root.
TEST_F(PosixFiles, UnreadableFileIsNeverReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file; the e2e script runs this unprivileged";
  const std::string path = folder.File("prog.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  ASSERT_EQ(chmod(path.c_str(), 0200), 0);
  TSettings settings;
  EXPECT_FALSE(LoadSettings(settings, SettingsAt(path)));
  EXPECT_FALSE(SaveSettings(settings, SettingsAt(path)));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadBytes(path), kOld);
}

TEST_F(PosixFiles, ReadOnlyFolderFailsTheSave) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes any folder; the e2e script runs this unprivileged";
  const std::string path = folder.File("prog.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
  const bool saved = SaveSettings(TSettings{}, SettingsAt(path));
  ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

}  // namespace
