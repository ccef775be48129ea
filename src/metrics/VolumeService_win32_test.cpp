#include "metrics/VolumeService_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "Gate.h"

#include "metrics/VolumeSurvey.h"

// The survey on the real Windows services (under Wine in this project's tests).

namespace {

TEST(VolumeServiceOnWindows, DevicePathInLowerCaseRootPathInUpperCase) {
  for (char letter : {'C', 'c'}) {
    EXPECT_EQ(DevicePathOf(letter), L"\\\\.\\c:");
    EXPECT_EQ(RootPathOf(letter), L"C:");
  }
  EXPECT_EQ(DevicePathOf('Z'), L"\\\\.\\z:");
  EXPECT_EQ(RootPathOf('a'), L"A:");
}

TEST(VolumeServiceOnWindows, OnlyFlagOneOfTheDescriptorIsRemovable) {
  struct Case {
    const char* what;
    int flag;  // -1: the descriptor is too short to reach the flag, which stays zeroed
    TRemovableMedia expected;
  };
  const Case cases[] = {
      {"fixed", 0, TRemovableMedia::No},
      {"removable", 1, TRemovableMedia::Yes},
      {"other flag values are not removable", 2, TRemovableMedia::No},
      {"short descriptor", -1, TRemovableMedia::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStorageDescriptor descriptor;
    if (c.flag >= 0) {
      descriptor.Bytes[TStorageDescriptor::kRemovableMediaOffset] = static_cast<uint8_t>(c.flag);
    }
    EXPECT_EQ(descriptor.RemovableMedia(), c.expected);
  }
}

TEST(VolumeServiceOnWindows, DriveCIsValidWithItsFreeSpaceQuerySizes) {
  const std::unique_ptr<TVolumeService> service = MakeVolumeService();
  const TVolumeTable table = SurveyVolumes(*service, DeadlineIn(kVolumeQueryLimit));
  ULARGE_INTEGER available, total, total_free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, &total_free));
  const TVolumeUsage& c = table['C' - 'A'];
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.TotalGB, static_cast<int32_t>(total.QuadPart >> 30));
  EXPECT_NEAR(c.FreeGB, static_cast<int32_t>(total_free.QuadPart >> 30), 1);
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
