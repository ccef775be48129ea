#include "watch/OutputFile.h"

#include <sys/stat.h>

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

}  // namespace
