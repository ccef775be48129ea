#include "metrics/ProcStatText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProcStatText, ReadsUtimeAndStimeOfAProcess) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t user, kernel;
  };
  const Case cases[] = {
      {"1 (init) S 0 1 1 0 -1 4194560 100 200 3 4 17 29 5 6 20 0 1 0 9 1000 10\n", true, 17, 29},
      // A name with spaces and parentheses: fields count after the last ')'.
      {"42 (a) b (c)) R 1 42 42 0 -1 0 0 0 0 0 18446744073709551615 7 0 0 20 0 1", true,
       18446744073709551615u, 7},
      {"7 (x) Z 1 7 7 0 -1 0 0 0 0 0 0 0", true, 0, 0},  // a zombie, cut after stime
      {"7 (x) S 1 7 7 0 -1 0 0 0 0 0 12", false, 0, 0},  // cut before stime
      {"7 (x) S 1 7 7 0 -1 0 0 0 0 0 -3 4 0", false, 0, 0},
      {"7 (x) S 1 7 7 0 -1 0 0 0 0 0 1x 4 0", false, 0, 0},
      {"7 x S 1 7 7 0 -1 0 0 0 0 0 1 4 0", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTickPair ticks;
    ASSERT_EQ(ParseProcessStat(c.text, ticks), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(ticks.User, c.user);
    EXPECT_EQ(ticks.Kernel, c.kernel);
  }
}

TEST(ProcStatText, SumsTheSystemLineIntoKernelAndUser) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t kernel, user;
  };
  const Case cases[] = {
      // user nice system idle iowait irq softirq steal guest guest_nice
      {"cpu  100 20 30 4000 5 6 7 8 90 10\ncpu0 1 2 3 4 5 6 7 8 9 10\n", true, 4056, 120},
      {"cpu 1 2 3 4\n", true, 7, 3},  // an old kernel's shorter line
      {"cpu  1 2 3\n", false, 0, 0},
      {"cpu0 1 2 3 4 5 6 7 8\n", false, 0, 0},
      {"intr 1 2 3 4\n", false, 0, 0},
      {"cpu  1 2 x 4 5 6 7 8\n", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTickPair ticks;
    ASSERT_EQ(ParseSystemStat(c.text, ticks), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(ticks.Kernel, c.kernel);
    EXPECT_EQ(ticks.User, c.user);
  }
}

TEST(ProcStatText, ConvertsClockTicksTo100Nanoseconds) {
  EXPECT_EQ(TicksToFileTime(1, 100), 100000u);
  EXPECT_EQ(TicksToFileTime(250, 100), 25000000u);
  EXPECT_EQ(TicksToFileTime(3, 1024), 29296u);  // rounded toward zero
  // No overflow for counts whose product with 10^7 would not fit in 64 bits.
  EXPECT_EQ(TicksToFileTime(100000000000000ull, 100), 10000000000000000000ull);
}

}  // namespace
