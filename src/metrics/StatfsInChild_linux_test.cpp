#include "metrics/StatfsInChild_linux.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "TempFolder.h"

namespace {

TEST(StatfsInChild, GivesTheChildsAnswerOrItsFailure) {
  const TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("file"), "x"));
  struct Case {
    const char* what;
    std::string path;
  };
  // The child's statfs fails here as the parent's would (ENOENT, ENOTDIR): so does the call,
  // whatever the child wrote into its answer's sizes.
  const Case cases[] = {
      {"a folder", folder.Path()},
      {"the root", "/"},
      {"nothing at the path", folder.File("missing")},
      {"a path through a file", folder.File("file") + "/below"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct statfs direct {};
    const bool expected = statfs(c.path.c_str(), &direct) == 0;
    const int direct_error = expected ? 0 : errno;
    struct statfs asked {};
    asked.f_blocks = 12345;  // must stay when the call fails
    EXPECT_EQ(StatfsInChild(c.path.c_str(), asked), expected) << std::strerror(direct_error);
    if (expected) {
      EXPECT_EQ(asked.f_type, direct.f_type);
      EXPECT_EQ(asked.f_bsize, direct.f_bsize);
      EXPECT_EQ(asked.f_blocks, direct.f_blocks);
    } else {
      EXPECT_EQ(asked.f_blocks, 12345u);
    }
  }
}

}  // namespace
