#include "settings/CommaText.h"

#include <gtest/gtest.h>

namespace {

TEST(CommaText, SplitsAtCommasAndBlanksWithQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a b\tc", {"a", "b", "c"}},
      {" a , b ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},
      {",a", {"", "a"}},
      {"\"x, y\",z", {"x, y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"open", {"open"}},
      {"\"a\"b", {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(SplitCommaText(c.text), c.items);
  }
}

TEST(CommaText, SortsIgnoringAsciiCaseAndDropsRepeats) {
  EXPECT_EQ(SortedUniqueItems({"b", "a", "A", "c", "B"}),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SortedUniqueItems({"", "x", ""}), (std::vector<std::string>{"", "x"}));
}

}  // namespace
