#include "addressing/FieldSplitter.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::string>;

enum class Mode { kQuotes, kPlain };

struct SplitCase {
  std::string text;
  Fields expected;
  Mode mode = Mode::kQuotes;
  bool keep_empty = true;
  bool upper = false;
  std::string delimiter = ",";
};

std::string Describe(const SplitCase& c) {
  return "text [" + c.text + "] delimiter [" + c.delimiter + "]" +
         (c.mode == Mode::kPlain ? " plain" : " quotes") + (c.keep_empty ? "" : " drop-empty") +
         (c.upper ? " upper" : "");
}

TEST(SplitString, EdgeTable) {
  const SplitCase cases[] = {
      {"a,,b", {"a", "", "b"}},
      {"a,,b", {"a", "b"}, Mode::kQuotes, false},
      {"a,,b", {"a", "b"}, Mode::kPlain, false},
      {"", {""}},
      {"", {}, Mode::kQuotes, false},
      {"", {""}, Mode::kPlain},
      {"", {}, Mode::kPlain, false},
      {",a,", {"", "a", ""}},
      {" a , b ", {"a", "b"}},
      {" a , b ", {" a ", "b"}, Mode::kPlain},
      {R"("a,b",c)", {"a,b", "c"}},
      {R"("a,b",c)", {R"("a)", R"(b")", "c"}, Mode::kPlain},
      {R"("a\"b",c)", {R"(a"b)", "c"}},
      {R"("ab\"",x)", {R"(ab")", "x"}},
      {R"(x,"a\"b")", {"x", R"(a"b)"}},
      {R"("c\\"d",e)", {R"(c"d)", "e"}},
      {R"("a"b,c)", {R"("a"b,c)"}},
      {R"( "a",b)", {R"("a")", "b"}},
      {R"(b, "a")", {"b", "a"}},
      {R"(a," b ",c)", {"a", "b", "c"}},
      {R"("")", {""}},
      {R"("")", {}, Mode::kQuotes, false},
      {R"(")", {R"(")"}},
      {R"(k="v",m = "w")", {"k=v", R"(m ="w")"}},
      {R"(k= "v")", {R"(k="v")"}},
      {"a=b=c", {"a=b=c"}},
      {R"(=" v ")", {R"(=" v ")"}},
      {R"(k="v")", {R"(k="v")"}, Mode::kPlain},
      {R"(a,"b")", {"A", "B"}, Mode::kQuotes, true, true},
      {R"(k="v")", {"K=V"}, Mode::kQuotes, true, true},
      {"a\xC3\xA9,b", {"A\xC3\xA9", "B"}, Mode::kQuotes, true, true},
      // An unquoted field keeps its escapes; a run of backslashes before '"' goes as a whole.
      {R"(a\"b,c)", {R"(a\"b)", "c"}},
      {R"("a\\\"b")", {R"(a"b)"}},
      // A quoted field closes only at '"' directly followed by the whole delimiter.
      {R"("a"::b)", {"a", "b"}, Mode::kQuotes, true, false, "::"},
      {R"("a":b::c)", {R"("a":b::c)"}, Mode::kQuotes, true, false, "::"},
      {"a,b", {"a,b"}, Mode::kQuotes, true, false, ""},
      {" a,b ", {"a,b"}, Mode::kPlain, true, false, ""},
      // The address code's delimiters.
      {"10.0.0.1", {"10", "0", "0", "1"}, Mode::kQuotes, true, false, "."},
      {"1..3.4", {"1", "", "3", "4"}, Mode::kQuotes, true, false, "."},
      {"1.2.3.4.", {"1", "2", "3", "4", ""}, Mode::kQuotes, true, false, "."},
      {"::1", {"", "", "1"}, Mode::kQuotes, true, false, ":"},
      {"fe80::1", {"fe80", "", "1"}, Mode::kQuotes, true, false, ":"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    EXPECT_EQ(SplitString(c.text, c.delimiter, c.keep_empty, c.upper, c.mode == Mode::kQuotes),
              c.expected);
  }
}

TEST(SplitString, QuotingHelpers) {
  EXPECT_EQ(StripQuotes(R"(" a ")"), "a");
  EXPECT_EQ(StripQuotes(R"(""x"")"), R"("x")");
  EXPECT_EQ(StripQuotes(R"( "a" )"), R"("a")");
  EXPECT_EQ(StripQuotes(R"(")"), R"(")");
  EXPECT_EQ(FindClosingQuote(R"("a",b)", ","), 3u);
  EXPECT_EQ(FindClosingQuote(R"("a\",b)", ","), std::nullopt);
  EXPECT_EQ(FindClosingQuote(R"("",b)", ","), 2u);
  EXPECT_EQ(FindClosingQuote(R"("a")", ","), std::nullopt);
}

}  // namespace
