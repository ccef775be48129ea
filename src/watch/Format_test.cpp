#include "watch/Format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Format, FixedWithAPointWhateverTheLocale) {
  EXPECT_EQ(FormatFixed(12.345, 2), "12.35");  // the nearest double is above .345
  EXPECT_EQ(FormatFixed(45, 2), "45.00");
  EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
  EXPECT_EQ(FormatFixed(-1.5, 1), "-1.5");
  EXPECT_EQ(FormatFixed(std::nan(""), 2), "NaN");
}

TEST(Format, Ages) {
  EXPECT_EQ(FormatAge(-5), "0s");
  EXPECT_EQ(FormatAge(42'999), "42s");
  EXPECT_EQ(FormatAge(185'000), "3m05s");
  EXPECT_EQ(FormatAge(3'725'000), "1h02m");
  EXPECT_EQ(FormatAge(183'600'000), "2d03h");
}

TEST(Format, ClockOffsets) {
  EXPECT_EQ(ClockOffsetText(0), "+0s");
  EXPECT_EQ(ClockOffsetText(-999), "+0s");
  EXPECT_EQ(ClockOffsetText(-1'000), "-1s");
  EXPECT_EQ(ClockOffsetText(7'260'000), "+2h01m");
  EXPECT_EQ(ClockOffsetText(-86'400'000 * 3), "-3d00h");
}

TEST(Format, ValuesAsReported) {
  EXPECT_EQ(CpuText(12.345678), "12.35%");
  EXPECT_EQ(CpuText(std::nullopt), "-");
  EXPECT_EQ(VolumeText({'C', false, 4.5, true, 0, 0}), "C 4.50%");
  EXPECT_EQ(VolumeText({'D', true, 12.89, true, 120, 931}), "D 120/931 GB");
}

}  // namespace
