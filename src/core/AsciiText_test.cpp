#include "core/AsciiText.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiText, TrimRemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(" \t\r\n\x1f a b \x01"), "a b");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xc2\xa0x\xc2\xa0"), "\xc2\xa0x\xc2\xa0");  // U+00A0 is above U+0020
}

TEST(AsciiText, CaseRulesTouchAsciiLettersOnly) {
  EXPECT_EQ(UpperCaseAscii("cOnFiG-1_z"), "CONFIG-1_Z");
  EXPECT_EQ(UpperCaseAscii("\xc3\xa4"), "\xc3\xa4");  // "ä" stays as it is
  EXPECT_TRUE(SameTextAscii("Config", "CONFIG"));
  EXPECT_TRUE(SameTextAscii("", ""));
  EXPECT_FALSE(SameTextAscii("Config", "Config "));
  EXPECT_FALSE(SameTextAscii("\xc3\xa4", "\xc3\x84"));  // "ä" and "Ä" differ
  EXPECT_FALSE(SameTextAscii("a@", "a`"));
}

}  // namespace
