#include "report/ReportEscaping.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportEscaping, EscapesForEachForm) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // text, RFC 5424 PARAM-VALUE, JSON
      {"Spooler", "Spooler", "Spooler"},
      {"a\"b", "a\\\"b", "a\\\"b"},
      {"a\\b", "a\\\\b", "a\\\\b"},
      {"a]b", "a\\]b", "a]b"},
      {"a\tb\x7f", "a\tb\x7f", "a\\u0009b\\u007f"},
      {"B\xC3\x9CRO", "B\xC3\x9CRO", "B\xC3\x9CRO"},
  };
  for (const auto& [text, param, json] : cases) {
    EXPECT_EQ(SdParamEscaped(text), param) << text;
    EXPECT_EQ(JsonEscaped(text), json) << text;
  }
}

TEST(ReportEscaping, ShortensWithoutSplittingAUnit) {
  const std::tuple<const char*, size_t, const char*> cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcde~"},
      {"abcd\\\"ef", 6, "abcd~"},
      {"abc\\\"ef", 6, "abc\\\"~"},
      {"ab\\u0001cd", 8, "ab~"},
      {"a\\u0001cd", 8, "a\\u0001~"},
      {"abc\xE2\x82\xAC"
       "d",
       6, "abc~"},
      {"ab\xE2\x82\xAC"
       "de",
       6, "ab\xE2\x82\xAC~"},
  };
  for (const auto& [escaped, limit, shortened] : cases) {
    EXPECT_EQ(ShortenedEscaped(escaped, limit), shortened) << escaped;
  }
}

}  // namespace
