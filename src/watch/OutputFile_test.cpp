#include "watch/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

TEST(OutputFile, ReplacesTheFileWhole) {
  TTempFolder folder;
  const std::string path = folder.File("fleet.prom");
  ASSERT_TRUE(WriteBytes(path, "old text that is longer"));
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "new\n", error)) << error;
  EXPECT_EQ(ReadBytes(path), "new\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
}

TEST(OutputFile, ANamedFolderThatIsMissing) {
  TTempFolder folder;
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(folder.File("no/fleet.prom"), "x", error));
  EXPECT_NE(error.find("no/fleet.prom: cannot create a temporary file beside it"),
            std::string::npos)
      << error;
}

// A device or a FIFO at the path (as root, /dev/null itself) is never replaced by a file.
TEST(OutputFile, OnlyARegularFileOrANewOne) {
  TTempFolder folder;
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", folder.File("null").c_str()), 0);
  ASSERT_EQ(symlink("missing", folder.File("dangling").c_str()), 0);
  for (const char* name : {"fifo", "null", "dangling"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder.File(name), "x", error));
    EXPECT_NE(error.find("nothing written"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(WriteFileAtomically("/dev/null", "x", error));
  EXPECT_EQ(error, "/dev/null: a character device, not a regular file; nothing written");
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(CountFiles(folder.Path()), 3u);
}

// Output written piece by piece is put in place only on Commit; dropped unfinished, it leaves
// the old file and no temporary file.
TEST(OutputFile, PieceByPieceAndOnlyOnCommit) {
  TTempFolder folder;
  const std::string path = folder.File("page.html");
  ASSERT_TRUE(WriteBytes(path, "old"));
  {
    TOutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    file.Write(std::string(100'000, 'a'));
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(CountFiles(folder.Path()), 1u);
  TOutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  for (int i = 0; i < 1000; ++i) file.Write(std::string(100, 'b'));
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadBytes(path), std::string(100'000, 'b'));
}

// Large pieces go to the file without the buffer, small ones through it: the file holds them
// all in the order written, whatever their sizes around the buffer's.
TEST(OutputFile, LargeAndSmallPiecesInTheirOrder) {
  TTempFolder folder;
  const std::string path = folder.File("fleet.prom");
  TOutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  std::string expected;
  char fill = 'a';
  for (const size_t bytes : {1, 20'000, 1, 16'383, 16'384, 70'000, 3, 65'535, 2, 200'000, 1}) {
    const std::string piece(bytes, fill++);
    file.Write(piece);
    expected += piece;
  }
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadBytes(path), expected);
}

}  // namespace
