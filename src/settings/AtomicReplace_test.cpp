#include "settings/AtomicReplace.h"

#include <gtest/gtest.h>

#include <functional>

#include "FakeFileSystem.h"

namespace {

const char kPath[] = "/etc/prog.ini";
const char kOld[] = "[Config]\r\nMINFREESPACEPCT=10\r\n";

TEST(AtomicReplace, AnyFailureLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    std::function<void(TFakeFileSystem&)> fault;
  };
  const Case cases[] = {
      {"write fails part-way (full disk)", [](TFakeFileSystem& f) { f.WriteFailsAfter = 5; }},
      {"write fails at once", [](TFakeFileSystem& f) { f.WriteFailsAfter = 0; }},
      {"flush or close fails", [](TFakeFileSystem& f) { f.FlushFails = true; }},
      {"move into place fails", [](TFakeFileSystem& f) { f.MoveFails = true; }},
      {"folder read-only", [](TFakeFileSystem& f) { f.FolderReadOnly = true; }},
      {"file read-only", [](TFakeFileSystem& f) { f.ReadOnlyFiles.insert(kPath); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeFileSystem files;
    files.Files[kPath] = kOld;
    c.fault(files);
    EXPECT_FALSE(ReplaceFileContents(files, kPath, "[Config]\r\nMINFREESPACEPCT=20\r\n"));
    EXPECT_EQ(files.Files, (std::map<std::string, std::string>{{kPath, kOld}}));
  }
}

TEST(AtomicReplace, ReadOnlyFileFailsBeforeAnythingIsWritten) {
  TFakeFileSystem files;
  files.Files[kPath] = kOld;
  files.ReadOnlyFiles.insert(kPath);
  EXPECT_FALSE(ReplaceFileContents(files, kPath, "new"));
  EXPECT_EQ(files.TempFilesCreated, 0);
}

TEST(AtomicReplace, ReplacesOrCreatesThroughLinks) {
  TFakeFileSystem files;
  files.Files[kPath] = kOld;
  EXPECT_TRUE(ReplaceFileContents(files, kPath, "new"));
  EXPECT_TRUE(ReplaceFileContents(files, "/etc/other.ini", ""));
  files.Links["/usr/bin/prog.ini"] = "/opt/prog.ini";
  EXPECT_TRUE(ReplaceFileContents(files, "/usr/bin/prog.ini", "linked"));
  EXPECT_EQ(files.Files, (std::map<std::string, std::string>{
                             {kPath, "new"}, {"/etc/other.ini", ""}, {"/opt/prog.ini", "linked"}}));
}

}  // namespace
