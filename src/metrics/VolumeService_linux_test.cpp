#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include "Gate.h"

#include <fstream>
#include <sstream>

#include "metrics/VolumeSurvey.h"

// The survey on the real mount table and statvfs of this machine.

namespace {

// Whether "/" is mounted from a /dev block device, by the last mountinfo line for it.
bool RootIsBlockDevice() {
  std::ifstream file("/proc/self/mountinfo");
  std::string line;
  bool block = false;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, field;
    fields >> id >> parent >> device >> root >> mountPoint;
    if (mountPoint != "/") continue;
    while (fields >> field && field != "-") {
    }
    fields >> field >> field;  // the type, then the source
    block = field.starts_with("/dev/");
  }
  return block;
}

TEST(VolumeSurveyOnLinux, RootIsDriveCWithItsStatvfsSizes) {
  if (!RootIsBlockDevice()) GTEST_SKIP() << "/ is not mounted from a block device here";
  const std::unique_ptr<TVolumeService> service = MakeVolumeService();
  const TVolumeTable table = SurveyVolumes(*service, DeadlineIn(kVolumeQueryLimit));
  struct statvfs root {};
  ASSERT_EQ(statvfs("/", &root), 0);
  const uint64_t total = static_cast<uint64_t>(root.f_blocks) * root.f_frsize;
  const uint64_t free = static_cast<uint64_t>(root.f_bfree) * root.f_frsize;
  const TVolumeUsage& c = table['C' - 'A'];
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.TotalGB, static_cast<int32_t>(total >> 30));
  // Free space moves while other programs write; a step of one GiB is the most it may differ.
  EXPECT_NEAR(c.FreeGB, static_cast<int32_t>(free >> 30), 1);
  EXPECT_FALSE(table[0].Valid);
  EXPECT_FALSE(table[1].Valid);
}

}  // namespace
