#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The clean-up makes every entry writable before it removes the folder; a link inside leads
// out of it, and what it leads to stays as it was, mode and content.
TEST(TempFolder, CleanUpLeavesLinkTargetsOutsideAlone) {
  struct TCase {
    const char* Name;
    bool Folder;
    mode_t Mode;
  };
  const TCase cases[] = {
      {"file read-only", false, 0400},
      {"file without any permission", false, 0000},
      {"folder read-only", true, 0500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder outside;
    const std::string target = outside.File("target");
    if (c.Folder) {
      ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    } else {
      ASSERT_TRUE(WriteBytes(target, "kept"));
    }
    ASSERT_EQ(chmod(target.c_str(), c.Mode), 0);
    std::string inner_path;
    {
      TTempFolder inner;
      inner_path = inner.Path();
      ASSERT_EQ(symlink(target.c_str(), inner.File("link").c_str()), 0);
      ASSERT_EQ(mkdir(inner.File("sub").c_str(), 0700), 0);
      ASSERT_EQ(symlink(target.c_str(), inner.File("sub/deeper").c_str()), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(inner_path));
    EXPECT_EQ(ModeOf(target), c.Mode);
    if (!c.Folder) {
      EXPECT_EQ(ReadBytes(target), "kept");
    }
  }
}

// What the clean-up does add permissions for: entries of its own that would stop the removal.
TEST(TempFolder, CleanUpRemovesItsOwnClosedEntries) {
  std::string path;
  {
    TTempFolder folder;
    path = folder.Path();
    ASSERT_EQ(mkdir(folder.File("closed").c_str(), 0700), 0);
    ASSERT_TRUE(WriteBytes(folder.File("closed/file"), "x"));
    ASSERT_EQ(chmod(folder.File("closed/file").c_str(), 0), 0);
    ASSERT_EQ(chmod(folder.File("closed").c_str(), 0500), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
