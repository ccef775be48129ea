#include <gtest/gtest.h>

#include <string>

#include "system/MessageBox.h"

namespace {

std::string& Seen() {
  static std::string seen;
  return seen;
}

void Record(std::string_view text, std::string_view caption) {
  Seen() = std::string(caption) + "|" + std::string(text);
}

TEST(MessageBoxLinux, HandlerTakesTheBoxElseStandardError) {
  testing::internal::CaptureStderr();
  ShowMessageBox("Error saving settings", "Error!");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error!: Error saving settings\n");

  SetMessageBoxHandler(Record);
  testing::internal::CaptureStderr();
  ShowMessageBox("text \xC3\xA9", "Sent to h:514");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Seen(), "Sent to h:514|text \xC3\xA9");
  SetMessageBoxHandler(nullptr);
}

}  // namespace
