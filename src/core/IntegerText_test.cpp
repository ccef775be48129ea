#include "core/IntegerText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* text;
  int32_t fallback;
  int32_t expected;
};

TEST(IntegerText, ParsesDecimalHexadecimalAndFallsBack) {
  const Case cases[] = {
      {"12", 0, 12},
      {" 12", 0, 12},
      {"   -12", 0, -12},
      {"+7", 0, 7},
      {"-0x1F", 0, -31},
      {"$1F", 0, 31},
      {"$1f", 0, 31},
      {"x1f", 0, 31},
      {"X1F", 0, 31},
      {"0X7fffffff", 0, 2147483647},
      {"0x80000000", 0, INT32_MIN},
      {"$FFFFFFFF", 0, -1},
      {"$100000000", 7, 7},
      {"$000000001F", 0, 31},
      {"2147483647", 0, 2147483647},
      {"2147483648", 5, 5},
      {"-2147483648", 0, INT32_MIN},
      {"-2147483649", 5, 5},
      {"0007", 0, 7},
      {"12abc", 0, 0},
      {"12abc", 99, 99},
      {"", 514, 514},
      {"1514 ", 514, 514},
      {" 1514", 514, 1514},
      {"\t12", 3, 3},
      {"+", 3, 3},
      {"-", 3, 3},
      {"$", 3, 3},
      {"0x", 3, 3},
      {"- 5", 3, 3},
      {"+-5", 3, 3},
      {"1.5", 3, 3},
      {"0", 3, 0},
      {"-0", 3, 0},
      {"$g", 3, 3},
      {"1e3", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(ParseIntegerText(c.text, c.fallback), c.expected);
  }
}

}  // namespace
