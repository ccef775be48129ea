#include <windows.h>

#include <gtest/gtest.h>

#include "system/CodePage.h"

namespace {

TEST(CodePageWin32, ConvertsThroughTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for code page 1252";
  const std::unique_ptr<TCodePage> code_page = MakeCodePage();
  EXPECT_EQ(code_page->AnsiToUtf8("\xE9t\xE9 \x80"), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(code_page->Utf8ToAnsi("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), "\xE9t\xE9 \x80");
  EXPECT_EQ(code_page->Utf8ToAnsi("a\xE4\xB8\xAD"
                                  "b"),
            "a?b");  // no such character: the default one
  // Every byte maps to a character and back, so a file in this code page round-trips.
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(code_page->Utf8ToAnsi(code_page->AnsiToUtf8(all)), all);
}

}  // namespace
