#include "ui/win32/WideText.h"

#include <gtest/gtest.h>

namespace {

TEST(WideText, RoundTripsUtf8ThroughUtf16) {
  const struct {
    const char* Utf8;
    std::wstring Wide;
  } cases[] = {
      {"", L""},
      {"127.0.0.1", L"127.0.0.1"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       L"Gr\u00FC\u00DFe"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},  // a surrogate pair in UTF-16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    EXPECT_EQ(WideFromUtf8(c.Utf8), c.Wide);
    EXPECT_EQ(Utf8FromWide(c.Wide), c.Utf8);
  }
}

}  // namespace
