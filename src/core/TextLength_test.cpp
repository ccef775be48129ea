#include "core/TextLength.h"

#include <gtest/gtest.h>

namespace {

TEST(TextLength, CountsUtf16CodeUnits) {
  struct Case {
    const char* utf8;
    size_t length;
    const char* units;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"[Config]", 8, "[Config]"},
      {"\xC3\xA9", 1, "?"},  // é: two bytes, one character
      {"a\xE2\x82\xAC"
       "1",
       3, "a?1"},                     // €: three bytes
      {"\xF0\x9F\x98\x80", 2, "??"},  // beyond U+FFFF: a surrogate pair
      {"20\xC3\xA9\xF0\x9F\x98\x80", 5, "20???"},
      // A byte that starts no complete sequence is a character of its own.
      {"=\x94", 2, "=?"},
      {"\xC3=\xE2\x82", 4, "?=??"},
      {"\xFF\xC0\x80", 3, "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(TextLength(c.utf8), c.length);
    EXPECT_EQ(CodeUnitsAsAscii(c.utf8), c.units);
  }
}

}  // namespace
