#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "SettingsFolderTest.h"
#include "TempFolder.h"
#include "settings/SettingsStore.h"
#include "system/CodePage_linux.h"
#include "system/UniqueFd_linux.h"

namespace {

const char kOld[] = "[Config]\r\nSYSLOGSERVERIP=old\r\n";

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// What is at `path` itself (a link is not followed): S_IFREG, S_IFIFO, S_IFLNK, ...
mode_t KindAt(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Runs `action` in a child process and gives its exit status. A child still running after
// 10 s (blocked in open(2) on a FIFO, say) is killed: none.
std::optional<int> InChild(const std::function<int()>& action) {
  const pid_t child = fork();
  if (child == 0) _exit(action());
  for (int waited = 0; child > 0 && waited < 1000; ++waited) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    usleep(10000);
  }
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return std::nullopt;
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
    ASSERT_TRUE(SaveSettings(TSettings{}, path, *files, fake.CodePage));
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_NE(ReadBytes(path), kOld);
  }
}

TEST_F(PosixFiles, NewFileGetsTheUmaskBits) {
  const mode_t old_mask = umask(027);
  const std::string path = folder.File("prog.ini");
  const bool saved = SaveSettings(TSettings{}, path, *files, fake.CodePage);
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
    ASSERT_TRUE(SaveSettings(settings, link, *files, fake.CodePage));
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
  EXPECT_FALSE(SaveSettings(TSettings{}, a, *files, fake.CodePage));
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
  EXPECT_FALSE(LoadSettings(settings, path, *files, fake.CodePage));
  EXPECT_FALSE(SaveSettings(settings, path, *files, fake.CodePage));
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadBytes(path), kOld);
}

// A folder closed to the user (a root-owned program folder) with a file handed to the user:
// the file is written in place, as a direct write would; a read-only file still fails.
TEST_F(PosixFiles, ReadOnlyFolderWritesAWritableFileInPlace) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes any folder; the e2e script runs this unprivileged";
  struct Case {
    const char* name;
    mode_t mode;
    bool saved;
  };
  const Case cases[] = {{"writable file", 0640, true}, {"read-only file", 0440, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("prog.ini");
    ASSERT_TRUE(
        WriteBytes(path, std::string(kOld) + "[Long]\r\nk=" + std::string(3000, 'x') + "\r\n"));
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    const ino_t inode = StatOf(path).st_ino;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
    TSettings settings;
    settings.SyslogServerIp = "new";
    const bool saved = SaveSettings(settings, path, *files, fake.CodePage);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(ReadBytes(path).find("SYSLOGSERVERIP=new\r\n") != std::string::npos, c.saved);
    EXPECT_EQ(ReadBytes(path).ends_with(std::string(3000, 'x') + "\r\n"), true);
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(ModeOf(path), c.mode);
    EXPECT_EQ(CountFiles(folder.Path()), 1u);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  }
}

// Only a regular file is a settings file: whatever else is at the path (or behind a link
// there) loads as no settings at once, without blocking, and Save leaves it what it is.
TEST_F(PosixFiles, NothingButARegularFileIsLoadedOrReplaced) {
  const std::string path = folder.File("prog.ini");
  const std::string other = folder.File("other");
  const auto make_fifo = [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; };
  const auto make_folder = [](const std::string& p) { return mkdir(p.c_str(), 0777) == 0; };
  const auto make_socket = [](const std::string& p) {
    const TUniqueFd fd(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!fd.Valid() || p.size() >= sizeof address.sun_path) return false;
    p.copy(address.sun_path, p.size());
    return bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  };
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;
    bool behind_link;
  };
  const Case cases[] = {
      {"FIFO", make_fifo, false},     {"FIFO behind a link", make_fifo, true},
      {"folder", make_folder, false}, {"folder behind a link", make_folder, true},
      {"socket", make_socket, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string thing = c.behind_link ? other : path;
    ASSERT_TRUE(c.make(thing));
    if (c.behind_link) {
      ASSERT_EQ(symlink("other", path.c_str()), 0);
    }
    const mode_t kind = KindAt(thing);
    // 1: loaded, 2: saved, 4: returned at all (nothing blocked). Neither is expected.
    EXPECT_EQ(InChild([&] {
                TSettings settings;
                const bool loaded = LoadSettings(settings, path, *files, fake.CodePage);
                const bool saved = SaveSettings(TSettings{}, path, *files, fake.CodePage);
                return (loaded ? 1 : 0) | (saved ? 2 : 0) | 4;
              }),
              4);
    EXPECT_EQ(KindAt(thing), kind);
    EXPECT_EQ(KindAt(path), c.behind_link ? S_IFLNK : kind);
    EXPECT_EQ(CountFiles(folder.Path()), c.behind_link ? 2u : 1u);
    unlink(path.c_str());
    rmdir(thing.c_str());
    unlink(thing.c_str());
  }
}

// Blanking a configuration by linking it to /dev/null: Save as root must not turn the device
// into a regular file. A device node of the test's own, with the numbers of /dev/null.
TEST_F(PosixFiles, DeviceBehindALinkIsNeverReplaced) {
  const std::string device = folder.File("null");
  const std::string path = folder.File("prog.ini");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here (needs root with CAP_MKNOD)";
  }
  if (!TUniqueFd(open(device.c_str(), O_WRONLY)).Valid()) {
    GTEST_SKIP() << "the device cannot be opened here (a nodev mount): nothing to guard";
  }
  ASSERT_EQ(symlink(device.c_str(), path.c_str()), 0);
  const mode_t mode = ModeOf(device);
  TSettings settings;
  EXPECT_FALSE(LoadSettings(settings, path, *files, fake.CodePage));
  settings.SyslogServerIp = "new";
  EXPECT_FALSE(SaveSettings(settings, path, *files, fake.CodePage));
  EXPECT_EQ(KindAt(device), S_IFCHR);
  EXPECT_EQ(StatOf(device).st_rdev, makedev(1, 3));
  EXPECT_EQ(ModeOf(device), mode);
  EXPECT_TRUE(IsLink(path));
  EXPECT_EQ(CountFiles(folder.Path()), 2u);
}

// Save keeps the file's owner and group, as a direct write does; only root may give a file
// to another user (tests/e2e/settings_disk_test.sh covers a user's save of a group's file).
TEST_F(PosixFiles, SaveKeepsOwnerGroupAndBits) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
  struct Case {
    uid_t owner;
    gid_t group;
    mode_t mode;
  };
  const Case cases[] = {{1234, 5678, 0640}, {0, 5678, 0664}, {4321, 0, 0604}, {1234, 1234, 02660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << ":" << c.group << " " << std::oct << c.mode);
    const std::string path = folder.File("prog.ini");
    ASSERT_TRUE(WriteBytes(path, kOld));
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    ASSERT_TRUE(SaveSettings(TSettings{}, path, *files, fake.CodePage));
    const struct stat saved = StatOf(path);
    EXPECT_EQ(saved.st_uid, c.owner);
    EXPECT_EQ(saved.st_gid, c.group);
    EXPECT_EQ(saved.st_mode & 07777, c.mode);
    EXPECT_NE(ReadBytes(path), kOld);
  }
}

// Under a Latin-1 locale the file is Latin-1: what the window holds as UTF-8 is written in the
// locale's bytes and read back from them.
TEST_F(PosixFiles, SettingsFileIsInTheLocaleCharacterSet) {
  TLocaleCodePage latin1("ISO-8859-1");
  const std::string path = folder.File("prog.ini");
  TSettings settings;
  settings.SyslogServerIp = "h\xC3\xB4te.example";  // "hôte" in UTF-8
  ASSERT_TRUE(SaveSettings(settings, path, *files, latin1));
  EXPECT_NE(ReadBytes(path).find("SYSLOGSERVERIP=h\xF4te.example\r\n"), std::string::npos);
  TSettings back;
  ASSERT_TRUE(LoadSettings(back, path, *files, latin1));
  EXPECT_EQ(back.SyslogServerIp, settings.SyslogServerIp);
}

}  // namespace
