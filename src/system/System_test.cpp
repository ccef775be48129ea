#include "system/System.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "system/CodePage.h"

namespace {

TEST(System, ModulePathNamesTheRunningProgramFile) {
  // Run through a symbolic link by tests/e2e/settings_disk_test.sh: still the real file.
  const std::unique_ptr<TCodePage> code_page = MakeCodePage();
  const std::unique_ptr<TSystem> system = MakeSystem({}, *code_page);
  const std::string path = system->ModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(FileExists(path)) << path;
  const size_t name = path.find_last_of("\\/");
  ASSERT_NE(name, std::string::npos) << path;
  EXPECT_EQ(path.substr(name + 1, 17), "vitalcaster_tests") << path;
}

}  // namespace
