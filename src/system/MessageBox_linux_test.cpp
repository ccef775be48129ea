#include <gtest/gtest.h>

#include "system/MessageBox.h"

namespace {

TEST(MessageBoxLinux, WithoutTheWindowTheBoxGoesToStandardError) {
  testing::internal::CaptureStderr();
  MakeMessageBox()->Show("Error saving settings", "Error!");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error!: Error saving settings\n");
}

}  // namespace
