#include <gtest/gtest.h>

#include "system/WholeFile.h"

namespace {

// /proc and sysfs files are regular files that report no size (or a page): they read whole,
// and the limit holds on what arrives, not on what stat(2) says.
TEST(WholeFileLinux, KernelFilesReadWholeAndTheLimitHoldsWhileReading) {
  std::string bytes;
  EXPECT_EQ(ReadWholeFile("/proc/self/status", bytes), TReadOutcome::Read);
  EXPECT_NE(bytes.find("\nPid:"), std::string::npos);
  EXPECT_EQ(ReadWholeFile("/proc/self/status", bytes, 16), TReadOutcome::TooLarge);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(ReadWholeFile("/proc/self/mountinfo", bytes), TReadOutcome::Read);
  EXPECT_NE(bytes.find(" / / "), std::string::npos);
  EXPECT_EQ(ReadWholeFile("/sys/devices/system/cpu/online", bytes), TReadOutcome::Read);
  EXPECT_EQ(bytes.front(), '0');
  EXPECT_EQ(ReadWholeFile("/dev/null", bytes), TReadOutcome::Rejected);
  EXPECT_EQ(ReadWholeFile("/proc/self", bytes), TReadOutcome::Rejected);
  EXPECT_EQ(ReadWholeFile("/proc/self/no such file", bytes), TReadOutcome::Missing);
}

}  // namespace
