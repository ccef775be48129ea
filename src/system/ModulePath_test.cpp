#include "system/ModulePath.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

TEST(ModulePath, NamesTheRunningProgramFile) {
  // Run through a symbolic link by tests/e2e/settings_disk_test.sh: still the real file.
  const std::string path = ModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(FileExists(path)) << path;
  const size_t name = path.find_last_of("\\/");
  ASSERT_NE(name, std::string::npos) << path;
  EXPECT_EQ(path.substr(name + 1, 17), "vitalcaster_tests") << path;
}

}  // namespace
