#include <windows.h>

#include <gtest/gtest.h>

#include "SettingsFolderTest.h"
#include "TempFolder.h"
#include "settings/SettingsStore.h"
#include "system/WideText.h"

namespace {

const char kOld[] = "[Config]\r\nSYSLOGSERVERIP=old\r\n";

class WindowsSharing : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(WriteBytes(path, kOld));
  }
  HANDLE Open(DWORD access, DWORD share) {
    return CreateFileW(Utf8ToWide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::string path = folder.File("prog.ini");
};

TEST_F(WindowsSharing, FileOpenForWritingElsewhereIsNeitherLoadedNorReplaced) {
  HANDLE writer = Open(GENERIC_WRITE, 0);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  TSettings settings;
  EXPECT_FALSE(LoadSettings(settings, path, *files, fake.CodePage));
  EXPECT_FALSE(SaveSettings(settings, path, *files, fake.CodePage));
  CloseHandle(writer);
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

TEST_F(WindowsSharing, LoadsOverlapButASaveWaitsForNoReader) {
  HANDLE reader = Open(GENERIC_READ, FILE_SHARE_READ);  // another process's load
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  TSettings settings;
  EXPECT_TRUE(LoadSettings(settings, path, *files, fake.CodePage));
  EXPECT_EQ(settings.SyslogServerIp, "old");
  settings.SyslogServerIp = "new";
  EXPECT_FALSE(SaveSettings(settings, path, *files, fake.CodePage));
  CloseHandle(reader);
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
  EXPECT_TRUE(SaveSettings(settings, path, *files, fake.CodePage));
  EXPECT_NE(ReadBytes(path).find("=new"), std::string::npos);
}

TEST_F(WindowsSharing, ReadOnlyAttributeFailsTheSave) {
  ASSERT_TRUE(SetFileAttributesW(Utf8ToWide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveSettings(TSettings{}, path, *files, fake.CodePage));
  SetFileAttributesW(Utf8ToWide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

}  // namespace

namespace {

TEST_F(WindowsSharing, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  const std::string link = folder.File("link.ini");
  const auto is_link = [&] {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  CreateSymbolicLinkW(Utf8ToWide(link).c_str(), Utf8ToWide(path).c_str(), 0);
  if (!is_link()) {
    // Wine's CreateSymbolicLinkW reports success without making a link.
    GTEST_SKIP() << "no symbolic link could be made here";
  }
  TSettings settings;
  settings.SyslogServerIp = "new";
  ASSERT_TRUE(SaveSettings(settings, link, *files, fake.CodePage));
  EXPECT_TRUE(is_link());
  EXPECT_NE(ReadBytes(path).find("=new"), std::string::npos);
  EXPECT_EQ(CountFiles(folder.Path()), 2u);
}

}  // namespace
