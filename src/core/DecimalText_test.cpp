#include "core/DecimalText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct Case {
  long double value;
  const char* expected;
};

TEST(DecimalText, RoundsTheEighteenDigitExpansionHalfAwayFromZero) {
  const Case cases[] = {
      {0.125L, "0.13"},
      {0.125, "0.13"},
      {2.675, "2.67"},   // the double nearest 2.675 lies below it
      {2.675L, "2.68"},  // in extended precision it lies just above
      {12.3456, "12.35"},
      {-12.3456, "-12.35"},
      {-3.14159, "-3.14"},
      {-0.125, "-0.13"},
      {0, "0.00"},
      {-0.0L, "0.00"},
      {-0.001, "0.00"},  // rounds to zero: no sign
      {0.005, "0.01"},
      {0.0049999, "0.00"},
      {0.994999999, "0.99"},
      {0.995, "0.99"},  // the double nearest 0.995 lies below it
      {99.999, "100.00"},
      {9.999, "10.00"},
      {100, "100.00"},
      {53.0L / 100.0L * 100.0L, "53.00"},  // just below 53 in extended precision
      {0.12499999999999999999L, "0.13"},   // 18 digits first: 0.125000000000000000
      {1e-300L, "0.00"},
      {123456789012.345, "123456789012.35"},
      {1e20L, "100000000000000000000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatTwoDecimals(c.value, "."), c.expected);
  }
}

TEST(DecimalText, UsesTheGivenSeparatorAndNamesNonFiniteValues) {
  EXPECT_EQ(FormatTwoDecimals(12.3456, ","), "12,35");
  EXPECT_EQ(FormatTwoDecimals(-7.25, "\xd9\xab"),
            "-7\xd9\xab"
            "25");  // U+066B, two bytes
  EXPECT_EQ(FormatTwoDecimals(std::numeric_limits<long double>::quiet_NaN(), "."), "NAN");
  EXPECT_EQ(FormatTwoDecimals(std::numeric_limits<long double>::infinity(), "."), "INF");
  EXPECT_EQ(FormatTwoDecimals(-std::numeric_limits<long double>::infinity(), "."), "-INF");
  EXPECT_EQ(FormatTwoDecimals(std::numeric_limits<long double>::max(), ".").size(), 4933u + 3u);
}

}  // namespace
