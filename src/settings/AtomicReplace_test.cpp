#include "settings/AtomicReplace.h"

#include <gtest/gtest.h>

#include <functional>

#include "FakeFileSystem.h"

namespace {

const char kPath[] = "/etc/prog.ini";
const char kOld[] = "[Config]\r\nMINFREESPACEPCT=10\r\n";
const char kNew[] = "[Config]\r\nMINFREESPACEPCT=20\r\n";

using TFiles = std::map<std::string, std::string>;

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
      {"file read-only", [](TFakeFileSystem& f) { f.ReadOnlyFiles.insert(kPath); }},
      {"no temporary file, the disk full: never written in place",
       [](TFakeFileSystem& f) { f.FolderFull = true, f.WriteFailsAfter = 5; }},
      {"folder and file read-only",
       [](TFakeFileSystem& f) { f.FolderReadOnly = true, f.ReadOnlyFiles.insert(kPath); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeFileSystem files;
    files.Files[kPath] = kOld;
    c.fault(files);
    EXPECT_FALSE(ReplaceFileContents(files, kPath, kNew));
    EXPECT_EQ(files.Files, (TFiles{{kPath, kOld}}));
  }
}

TEST(AtomicReplace, ReadOnlyFileFailsBeforeAnythingIsWritten) {
  TFakeFileSystem files;
  files.Files[kPath] = kOld;
  files.ReadOnlyFiles.insert(kPath);
  EXPECT_FALSE(ReplaceFileContents(files, kPath, "new"));
  EXPECT_EQ(files.TempFilesCreated, 0);
  EXPECT_EQ(files.InPlaceWrites, 0);
}

TEST(AtomicReplace, ReplacesOrCreatesThroughLinks) {
  TFakeFileSystem files;
  files.Files[kPath] = kOld;
  EXPECT_TRUE(ReplaceFileContents(files, kPath, "new"));
  EXPECT_TRUE(ReplaceFileContents(files, "/etc/other.ini", ""));
  files.Links["/usr/bin/prog.ini"] = "/opt/prog.ini";
  EXPECT_TRUE(ReplaceFileContents(files, "/usr/bin/prog.ini", "linked"));
  EXPECT_EQ(files.Files,
            (TFiles{{kPath, "new"}, {"/etc/other.ini", ""}, {"/opt/prog.ini", "linked"}}));
}

// A FIFO, a device or a folder at the path, or behind a link there, is never replaced by a
// regular file, even when nobody tried to read it first.
TEST(AtomicReplace, OnlyARegularFileIsEverReplaced) {
  struct Case {
    const char* name;
    std::function<void(TFakeFileSystem&)> prepare;
    std::string other;  // what must stay what it is
  };
  const Case cases[] = {
      {"FIFO at the path", [](TFakeFileSystem& f) { f.Others.insert(kPath); }, kPath},
      {"device behind a link",
       [](TFakeFileSystem& f) { f.Links[kPath] = "/dev/null", f.Others.insert("/dev/null"); },
       "/dev/null"},
      {"device behind a link, folder closed",
       [](TFakeFileSystem& f) {
         f.Links[kPath] = "/dev/null", f.Others.insert("/dev/null"), f.FolderReadOnly = true;
       },
       "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeFileSystem files;
    c.prepare(files);
    EXPECT_FALSE(ReplaceFileContents(files, kPath, kNew));
    EXPECT_EQ(files.Others, std::set<std::string>{c.other});
    EXPECT_EQ(files.Files, TFiles{});
    EXPECT_EQ(files.TempFilesCreated + files.InPlaceWrites, 0);
  }
}

// Where no temporary file can be made beside it (a folder closed to this user), a file that
// may be written is written in place, as a direct write does; its failures still count.
TEST(AtomicReplace, FolderClosedToTheUserWritesTheFileInPlace) {
  struct Case {
    const char* name;
    std::function<void(TFakeFileSystem&)> fault;
    bool written;
  };
  const Case cases[] = {
      {"no fault", [](TFakeFileSystem&) {}, true},
      {"write fails", [](TFakeFileSystem& f) { f.WriteFailsAfter = 5; }, false},
      {"flush or close fails", [](TFakeFileSystem& f) { f.FlushFails = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeFileSystem files;
    files.FolderReadOnly = true;
    files.Links[kPath] = "/opt/prog.ini";
    files.Files["/opt/prog.ini"] = kOld;
    c.fault(files);
    EXPECT_EQ(ReplaceFileContents(files, kPath, kNew), c.written);
    EXPECT_EQ(files.InPlaceWrites, 1);
    if (c.written) {
      EXPECT_EQ(files.Files, (TFiles{{"/opt/prog.ini", kNew}}));
    }
  }
  TFakeFileSystem files;  // nothing to write in place: no file is created either
  files.FolderReadOnly = true;
  EXPECT_FALSE(ReplaceFileContents(files, kPath, kNew));
  EXPECT_EQ(files.Files, TFiles{});
}

}  // namespace
