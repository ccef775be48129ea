#include "system/CodePage_linux.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageLinux, ConvertsThroughTheLocaleCharacterSet) {
  struct Case {
    const char* codeset;
    std::string ansi;
    std::string utf8;
  };
  const Case cases[] = {
      {"UTF-8", "h\xC3\xA9te \xFF\xFE", "h\xC3\xA9te \xFF\xFE"},  // bytes pass unchanged
      {"ANSI_X3.4-1968", "\xE9\x80", "\xE9\x80"},
      {"ISO-8859-1", "\xE9t\xE9 [Config]", "\xC3\xA9t\xC3\xA9 [Config]"},
      {"CP1252", "\x80 5", "\xE2\x82\xAC 5"},
      {"KOI8-R", "\xE1", "\xD0\x90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    EXPECT_EQ(ConvertFromCodeset(c.ansi, c.codeset), c.utf8);
    EXPECT_EQ(ConvertToCodeset(c.utf8, c.codeset), c.ansi);
  }
}

TEST(CodePageLinux, ReplacesWhatCannotBeConverted) {
  // A character the set lacks: transliterated or "?"; a byte the set leaves undefined: U+FFFD.
  EXPECT_EQ(ConvertToCodeset("a\xE4\xB8\xAD"
                             "b",
                             "ISO-8859-1"),
            "a?b");
  EXPECT_EQ(ConvertFromCodeset("a\x81"
                               "b",
                               "CP1252"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(ConvertToCodeset("a\xFF"
                             "b",
                             "ISO-8859-1"),
            "a?b");  // invalid UTF-8 in memory
}

TEST(CodePageLinux, TheCLocalePassesBytesUnchanged) {
  // The test's locale is C (ASCII) or a UTF-8 one: bytes pass unchanged in both.
  TLocaleCodePage code_page;
  EXPECT_EQ(code_page.AnsiToUtf8("\xEF\xBB\xBF[Config]\xE9"), "\xEF\xBB\xBF[Config]\xE9");
  EXPECT_EQ(code_page.Utf8ToAnsi("\xC3\xA9"), "\xC3\xA9");
}

}  // namespace
