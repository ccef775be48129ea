#include "settings/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SettingsFolderTest.h"
#include "TempFolder.h"
#include "TestProcesses.h"
#include "settings/AtomicReplace.h"
#include "settings/IniFileEx.h"
#include "settings/SettingsStore.h"
#include "settings/TempFiles.h"

namespace {

const char kOld[] = "[Config]\r\nSYSLOGSERVERIP=old\r\n";

// The real file system, with every temporary file cut short: the write keeps half its bytes
// and fails, as on a disk that fills up.
class THalfWrites final : public TFileSystem {
 public:
  bool Exists(const std::string& p) override { return Real().Exists(p); }
  TReadOutcome ReadWholeFile(const std::string& p, std::string& b, size_t max) override {
    return Real().ReadWholeFile(p, b, max);
  }
  std::string ResolveLinks(const std::string& p) override { return Real().ResolveLinks(p); }
  TWriteAccess CheckWritable(const std::string& t) override { return Real().CheckWritable(t); }
  std::unique_ptr<TNewFile> CreateTempBeside(const std::string& target,
                                             bool& write_in_place) override {
    class THalf final : public TNewFile {
     public:
      explicit THalf(std::unique_ptr<TNewFile> inner) : inner_(std::move(inner)) {}
      const std::string& Path() const override { return inner_->Path(); }
      bool Write(std::string_view bytes) override {
        inner_->Write(bytes.substr(0, bytes.size() / 2));
        return false;
      }
      bool FlushAndClose() override { return inner_->FlushAndClose(); }

     private:
      std::unique_ptr<TNewFile> inner_;
    };
    auto inner = Real().CreateTempBeside(target, write_in_place);
    return inner ? std::make_unique<THalf>(std::move(inner)) : nullptr;
  }
  std::unique_ptr<TNewFile> OpenInPlace(const std::string& t) override {
    return Real().OpenInPlace(t);
  }
  bool MoveIntoPlace(const std::string& t, const std::string& p) override {
    return Real().MoveIntoPlace(t, p);
  }
  void Remove(const std::string& p) override { Real().Remove(p); }

 private:
  TFileSystem& Real() { return *real_; }

  std::unique_ptr<TFileSystem> real_ = MakeFileSystem();
};

using RealFiles = TempFolderTest;

TEST_F(RealFiles, ReadsWholeFilesByteForByte) {
  const std::string path = folder.File("prog.ini");
  const std::string bytes = std::string("a\0b\r\n\x1A\xFF", 7) + std::string(200000, 'x');
  ASSERT_TRUE(WriteBytes(path, bytes));
  std::string read;
  EXPECT_TRUE(files->Exists(path));
  EXPECT_EQ(files->ReadWholeFile(path, read, kMaxIniFileBytes), TReadOutcome::Read);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(files->ReadWholeFile(path, read, bytes.size() - 1), TReadOutcome::TooLarge);
  EXPECT_EQ(read, "");
  EXPECT_TRUE(files->Exists(folder.Path()));
  EXPECT_FALSE(files->Exists(folder.File("missing.ini")));
  EXPECT_FALSE(files->Exists(folder.File("no folder/missing.ini")));
  EXPECT_EQ(files->ReadWholeFile(folder.File("missing.ini"), read, kMaxIniFileBytes),
            TReadOutcome::Missing);
}

TEST_F(RealFiles, OnlyAWritableRegularFileIsWrittenInPlace) {
  const std::string path = folder.File("prog.ini");
  ASSERT_TRUE(WriteBytes(path, std::string(5000, 'o')));
  EXPECT_EQ(files->CheckWritable(path), TWriteAccess::Writable);
  EXPECT_EQ(files->CheckWritable(folder.File("missing.ini")), TWriteAccess::Missing);
  EXPECT_EQ(files->CheckWritable(folder.Path()), TWriteAccess::Refused);
  EXPECT_EQ(files->OpenInPlace(folder.File("missing.ini")), nullptr);
  EXPECT_EQ(files->OpenInPlace(folder.Path()), nullptr);
  // Written from the start and cut to the new length: nothing of the longer old text stays.
  const std::unique_ptr<TNewFile> file = files->OpenInPlace(path);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("new"));
  EXPECT_TRUE(file->FlushAndClose());
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

// A settings file is at most 1 MiB: a larger one is no settings file, and Save leaves it.
TEST_F(RealFiles, FileOverOneMebibyteIsNoSettingsFile) {
  const std::string head = "[Config]\r\nSYSLOGSERVERIP=h\r\n\r\n[Pad]\r\np=";
  struct TCase {
    size_t size;
    bool loads;
    bool saves;  // Save adds the missing keys: the file grows
  };
  const TCase cases[] = {
      {kMaxIniFileBytes - 1024, true, true},
      {kMaxIniFileBytes, true, false},  // would be saved longer than Load reads
      {kMaxIniFileBytes + 1, false, false},
      {size_t{50} << 20, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = folder.File("prog.ini");
    const std::string bytes = head + std::string(c.size - head.size(), 'x');
    ASSERT_TRUE(WriteBytes(path, bytes));
    TSettings settings;
    EXPECT_EQ(LoadSettings(settings, path, *files, fake.CodePage), c.loads);
    EXPECT_EQ(settings.SyslogServerIp, c.loads ? "h" : "");
    EXPECT_EQ(SaveSettings(TSettings{}, path, *files, fake.CodePage), c.saves);
    EXPECT_TRUE(c.saves || ReadBytes(path) == bytes);  // no 50 MB diff in the log
    EXPECT_EQ(CountFiles(folder.Path()), 1u);
  }
}

// Temporary files of saves that were killed go at the next save over the settings file; those
// of a save still running, and every other name, stay.
TEST_F(RealFiles, SaveRemovesTheTemporaryFilesOfEndedSavesOnly) {
  const uint32_t ended = EndedProcessId();
  ASSERT_NE(ended, 0u);
  const std::string path = folder.File("prog.ini");
  const std::string dead = TempFilePath(path, ended, 3);
  const std::vector<std::string> kept = {
      TempFilePath(path, OwnProcessId(), 999999),  // this process's own: a save that runs
      dead + ".bak",
      TempFilePath(folder.File("other.ini"), ended, 3),
      path + ".tmp" + std::to_string(ended),
  };
  ASSERT_TRUE(WriteBytes(dead, std::string(1000, 'd')));
  for (const std::string& name : kept) ASSERT_TRUE(WriteBytes(name, "keep"));
  // Without the settings file, a leftover may hold the only copy of the settings.
  ASSERT_TRUE(SaveSettings(TSettings{}, path, *files, fake.CodePage));
  EXPECT_TRUE(FileExists(dead));
  ASSERT_TRUE(SaveSettings(TSettings{}, path, *files, fake.CodePage));
  EXPECT_FALSE(FileExists(dead));
  for (const std::string& name : kept) EXPECT_TRUE(FileExists(name)) << name;
  EXPECT_EQ(CountFiles(folder.Path()), kept.size() + 1);
}

TEST_F(RealFiles, ReplaceCreatesAndReplacesWithoutLeftovers) {
  const std::string path = folder.File("prog.ini");
  EXPECT_TRUE(ReplaceFileContents(*files, path, "first"));
  EXPECT_EQ(ReadBytes(path), "first");
  EXPECT_TRUE(ReplaceFileContents(*files, path, std::string(100000, 'z')));
  EXPECT_EQ(ReadBytes(path), std::string(100000, 'z'));
  EXPECT_TRUE(ReplaceFileContents(*files, path, ""));
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
  EXPECT_FALSE(ReplaceFileContents(*files, folder.File("no folder/prog.ini"), "x"));
}

TEST_F(RealFiles, SaveThatFailsPartWayKeepsTheOldFile) {
  const std::string path = folder.File("prog.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  THalfWrites half;
  TSettings settings;
  settings.SyslogServerIp = "new";
  EXPECT_FALSE(SaveSettings(settings, path, half, fake.CodePage));
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

TEST_F(RealFiles, SettingsRoundTripThroughTheFile) {
  const std::string path = folder.File("prog.ini");
  TSettings settings;
  settings.SyslogServerIp = "h\xC3\xA9te.example";  // stays as typed in UTF-8 and ASCII locales
  settings.SyslogServerPort = "1514";
  settings.SendSpaceAlert = true;
  settings.MinFreeSpacePct = -3;
  ASSERT_TRUE(SaveSettings(settings, path, *files, fake.CodePage));
  TSettings back;
  ASSERT_TRUE(LoadSettings(back, path, *files, fake.CodePage));
  EXPECT_EQ(back.SyslogServerPort, "1514");
  EXPECT_EQ(back.SendSpaceAlert, true);
  EXPECT_EQ(back.MinFreeSpacePct, -3);
  EXPECT_EQ(ReadBytes(path).substr(0, 10), "[Config]\r\n");
}

TEST_F(RealFiles, ReadOnlyFileIsLeftAlone) {
  const std::string path = folder.File("prog.ini");
  ASSERT_TRUE(WriteBytes(path, kOld));
  ASSERT_TRUE(RemoveWritePermission(path));
  if (CanAppend(path)) {
    GTEST_SKIP() << "the file stays writable for this user (root on Linux: the e2e script "
                    "runs this unprivileged; Windows: WindowsSharing covers the attribute)";
  }
  EXPECT_FALSE(SaveSettings(TSettings{}, path, *files, fake.CodePage));
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

// Real full and read-only file systems, prepared by tests/e2e/settings_disk_test.sh (which
// mounts them as root) and named in the environment; skipped otherwise. One is full, another
// has neither space nor inodes left (not even an empty temporary file can be made in it).
std::string PreparedFile(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? std::string() : std::string(value);
}

using PreparedDisk = TempFolderTest;

TEST_F(PreparedDisk, FullFileSystemKeepsTheOldFile) {
  // Without inodes the temporary file cannot be made, yet the file may be written: written in
  // place, it would be cut off where the space ran out.
  for (const char* variable : {"VC_FULL_DISK_FILE", "VC_NO_INODES_FILE"}) {
    SCOPED_TRACE(variable);
    const std::string path = PreparedFile(variable);
    if (path.empty()) GTEST_SKIP() << variable << " not set (tests/e2e/settings_disk_test.sh)";
    const std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());
    TSettings settings;
    settings.SyslogServerIp = std::string(64 * 1024, 'h');  // more than the disk has left
    EXPECT_FALSE(SaveSettings(settings, path, *files, fake.CodePage));
    EXPECT_EQ(ReadBytes(path), before);
  }
}

TEST_F(PreparedDisk, ReadOnlyFileSystemKeepsTheFile) {
  const std::string path = PreparedFile("VC_READONLY_FILE");
  if (path.empty()) GTEST_SKIP() << "VC_READONLY_FILE not set (tests/e2e/settings_disk_test.sh)";
  const std::string before = ReadBytes(path);
  TSettings settings;
  ASSERT_TRUE(LoadSettings(settings, path, *files, fake.CodePage));
  settings.MinFreeSpacePct += 1;
  EXPECT_FALSE(SaveSettings(settings, path, *files, fake.CodePage));
  EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace
