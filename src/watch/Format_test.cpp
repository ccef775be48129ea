#include "watch/Format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

TEST(Format, FixedWithAPointWhateverTheLocale) {
  EXPECT_EQ(FormatFixed(12.345, 2), "12.35");  // the nearest double is above .345
  EXPECT_EQ(FormatFixed(45, 2), "45.00");
  EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
  EXPECT_EQ(FormatFixed(-1.5, 1), "-1.5");
  EXPECT_EQ(FormatFixed(std::nan(""), 2), "NaN");
}

// The digits to_chars gives, the sign of a zero dropped: what FormatFixed must print.
std::string ToCharsFixed(double value, int decimals) {
  char text[400];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string fixed(text, result.ptr);
  if (fixed.front() == '-' && fixed.find_first_not_of("-0.") == std::string::npos)
    fixed.erase(0, 1);
  return fixed;
}

TEST(Format, FixedRoundsTheBinaryValueLikeToChars) {
  // Ties of the binary value go to even; values a hair off a tie go their way; a carry into a
  // new digit; tiny, huge and negative values; the edge of the integer path.
  const double values[] = {0.125,    0.375,  2.5,    3.5,     12.345, 1.005,
                           0.015,    99.995, 9.9995, 0.0005,  1e-300, 5e-324,
                           -0.004,   -0.005, -2.675, 45,      100,    123456.5,
                           1e15 - 1, 1e15,   1e300,  0.00049, -1e-20, 4503599627370495.5,
                           0.1 + 0.2};
  for (const double value : values) {
    for (int decimals = 0; decimals <= 4; ++decimals) {
      EXPECT_EQ(FormatFixed(value, decimals), ToCharsFixed(value, decimals))
          << value << " with " << decimals << " decimals";
    }
  }
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> share(-1, 101);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 200'000; ++i) {
    // Shares as reports carry them, and doubles of every magnitude.
    double value = share(random);
    if (i % 2 == 1) {
      const uint64_t pattern = bits(random);
      std::memcpy(&value, &pattern, sizeof value);
      if (!std::isfinite(value)) continue;
    }
    const int decimals = i % 4;
    ASSERT_EQ(FormatFixed(value, decimals), ToCharsFixed(value, decimals)) << value;
  }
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
  EXPECT_EQ(VolumeText({'C', false, 4.5, 0, 0}), "C 4.50%");
  EXPECT_EQ(VolumeText({'D', true, 12.89, 120, 931}), "D 120/931 GB");
}

// The widest text of each kind, each put together in a buffer on the stack before it is
// appended: none is cut, none runs past its buffer (the ASan build checks).
TEST(Format, WidestValues) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(FormatAge(kMax), "106751991167d07h");
  EXPECT_EQ(ClockOffsetText(-kMax), "-106751991167d07h");
  EXPECT_EQ(VolumeText({'C', true, 0, kMin, kMin}),
            "C -9223372036854775808/-9223372036854775808 GB");
  // The nearest double is ...999.875: a tie, to the even digit.
  EXPECT_EQ(CpuText(-999999999999999.9), "-999999999999999.88%");
  EXPECT_EQ(VolumeText({'D', false, -999999999999999.9, 0, 0}), "D -999999999999999.88%");
  EXPECT_EQ(CpuText(1e15), "1000000000000000.00%");  // past the fast digits
}

}  // namespace
