#include "watch/SafeText.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(SafeText, NothingActsOnTheReader) {
  const std::pair<std::string, std::string> cases[] = {
      {"pc01", "pc01"},
      {"b\xC3\xBCro-\xE2\x82\xAC", "b\xC3\xBCro-\xE2\x82\xAC"},   // valid UTF-8 stays
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},  // clear screen, set title
      {"a\nb\rc\td\x7f", "a\\x0ab\\x0dc\\x09d\\x7f"},
      {"\xC2\x9B"
       "31m",
       "\\u009b31m"},  // C1 CSI
      {"abc\xE2\x80\xAE"
       "cba",
       "abc\\u202ecba"},                                 // right-to-left override
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},  // isolates
      {"x\xE2\x80\xA8y", "x\\u2028y"},                   // line separator
      {"inv\xFF", "inv\\xff"},                           // Latin-1
      {"pc\xC3", "pc\\xc3"},                             // cut short
      {"\xC0\xAF", "\\xc0\\xaf"},                        // overlong "/"
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},               // a surrogate
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},      // past U+10FFFF
      {"inv\\xff", "inv\\\\xff"},  // a backslash is escaped too: never mistaken for an escape
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TerminalText(text), shown);
  }
}

TEST(SafeText, DistinctInputsStayDistinctInEverySink) {
  const std::string hosts[] = {"inv\xFF",  "inv\xFE", "inv\xEF\xBF\xBD", "inv\\xff", "inv|",
                               "inv\\x7c", "inv"};
  for (const auto sink : {&TerminalText, &PluginText, &LabelValue, &HtmlText}) {
    std::set<std::string> shown;
    for (const std::string& host : hosts) shown.insert(sink(host));
    EXPECT_EQ(shown.size(), std::size(hosts));
  }
}

TEST(SafeText, PluginOutputKeepsItsSyntax) {
  EXPECT_EQ(PluginText("a|b=1 'c'\nCRITICAL: x"), "a\\x7cb\\x3d1 \\x27c\\x27\\x0aCRITICAL: x");
}

TEST(SafeText, PrometheusLabelValues) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\b\"c\nd", "a\\\\\\\\b\\\"c\\\\x0ad"},
      {"b\xC3\xBCro", "b\xC3\xBCro"},
      {"inv\xFF", "inv\\\\xff"},  // Prometheus reads the label as inv\xff
  };
  for (const auto& [text, label] : cases) EXPECT_EQ(LabelValue(text), label) << text;
}

TEST(SafeText, HtmlTextAndWidths) {
  EXPECT_EQ(HtmlText("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  EXPECT_EQ(HtmlText("<script>\xE2\x80\xAE"), "&lt;script&gt;\\u202e");
  EXPECT_EQ(CharacterCount("b\xC3\xBCro-\xE2\x82\xAC"), 6u);
}

}  // namespace
