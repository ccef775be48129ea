#include <windows.h>

#include <gtest/gtest.h>

#include "metrics/VolumeSurvey.h"

// The survey on the real Windows services (under Wine in this project's tests).

namespace {

TEST(VolumeSurveyOnWindows, DriveCIsValidWithItsFreeSpaceQuerySizes) {
  const TVolumeTable table = SurveyVolumes();
  ULARGE_INTEGER available, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, &totalFree));
  const TVolumeUsage& c = table['C' - 'A'];
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.TotalGB, static_cast<int32_t>(total.QuadPart >> 30));
  EXPECT_NEAR(c.FreeGB, static_cast<int32_t>(totalFree.QuadPart >> 30), 1);
  EXPECT_GT(c.TotalGB, 0);
  const DWORD mask = GetLogicalDrives();
  for (const TVolumeUsage& entry : table) {
    SCOPED_TRACE(std::string(1, entry.Letter));
    if (entry.Valid) {
      EXPECT_NE((mask >> (entry.Letter - 'A')) & 1, 0u);  // only letters in use
    }
  }
}

}  // namespace
