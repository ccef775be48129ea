#include "watch/WatchOptions.h"

#include <gtest/gtest.h>

#include "watch/Commands.h"

namespace {

TEST(WatchOptions, Defaults) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"status"}, WatchCommands(), options, error));
  EXPECT_EQ(options.Command->Name, "status");
  EXPECT_EQ(options.Dir, "/var/log/vitalcaster");
  EXPECT_EQ(options.Rules.States.SilentAfterMs, 180'000);
  EXPECT_EQ(options.Rules.States.CpuHighPercent, 90);
  EXPECT_EQ(options.Rules.SilentCriticalMs, 600'000);
  EXPECT_EQ(options.Rules.CpuCriticalPercent, 98);
  EXPECT_EQ(options.Rules.States.MaxSkewMs, 300'000);
  EXPECT_EQ(options.Hours, 24);
  EXPECT_FALSE(options.All);
  EXPECT_EQ(options.Colour, TColour::Auto);
}

TEST(WatchOptions, EveryOptionBothWays) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"--dir", "/srv/log", "check", "--silent-after=90s", "--cpu-high",
                                 "80.5", "--silent-critical", "1h", "--cpu-critical=99"},
                                WatchCommands(), options, error))
      << error;
  EXPECT_EQ(options.Command->Name, "check");
  EXPECT_EQ(options.Dir, "/srv/log");
  EXPECT_EQ(options.Rules.States.SilentAfterMs, 90'000);
  EXPECT_EQ(options.Rules.States.CpuHighPercent, 80.5);
  EXPECT_EQ(options.Rules.SilentCriticalMs, 3'600'000);
  EXPECT_EQ(options.Rules.CpuCriticalPercent, 99);
  ASSERT_TRUE(ParseWatchOptions({"html", "--out", "/tmp/f.html", "--hours", "6"}, WatchCommands(),
                                options, error));
  EXPECT_EQ(options.Out, "/tmp/f.html");
  EXPECT_EQ(options.Hours, 6);
  ASSERT_TRUE(ParseWatchOptions({"status", "--color", "never"}, WatchCommands(), options, error));
  EXPECT_EQ(options.Colour, TColour::Never);
  ASSERT_TRUE(ParseWatchOptions({"metrics", "--out=/x.prom"}, WatchCommands(), options, error));
  EXPECT_EQ(options.Out, "/x.prom");
  ASSERT_TRUE(
      ParseWatchOptions({"html", "--all", "--max-skew", "90s"}, WatchCommands(), options, error));
  EXPECT_TRUE(options.All);
  EXPECT_EQ(options.Rules.States.MaxSkewMs, 90'000);
}

TEST(WatchOptions, HelpAndVersion) {
  TWatchOptions options;
  std::string error;
  for (const char* help : {"--help", "-h", "help"}) {
    ASSERT_TRUE(ParseWatchOptions({help}, WatchCommands(), options, error));
    EXPECT_TRUE(options.Help);
  }
  ASSERT_TRUE(ParseWatchOptions({"status", "--help"}, WatchCommands(), options, error));
  EXPECT_TRUE(options.Help);
  ASSERT_TRUE(ParseWatchOptions({"--version"}, WatchCommands(), options, error));
  EXPECT_TRUE(options.Version);
  const std::string usage = UsageText(WatchCommands());
  EXPECT_NE(usage.find("--silent-after DUR"), std::string::npos);
  // Every command of the table, and each option with the commands that take it.
  for (const TCommandEntry& command : WatchCommands()) {
    EXPECT_NE(usage.find("\n  " + std::string(command.Name) + " "), std::string::npos);
  }
  EXPECT_NE(usage.find("--hours N             html: "), std::string::npos);
  EXPECT_NE(usage.find("--all                 html: "), std::string::npos);
}

TEST(WatchOptions, ClearErrors) {
  struct TCase {
    std::vector<std::string> Args;
    const char* Error;
  };
  const TCase cases[] = {
      {{}, "no command given"},
      {{"stats"}, "unknown command or argument 'stats'"},
      {{"status", "check"}, "more than one command: 'check'"},
      {{"status", "--bogus", "x"}, "unknown option --bogus"},
      {{"status", "--dir"}, "option --dir needs a value"},
      {{"status", "--hours", "3"}, "option --hours does not apply to status"},
      {{"check", "--out", "x"}, "option --out does not apply to check"},
      {{"status", "--color", "blue"}, "bad value for --color: 'blue' (auto, always or never)"},
      {{"check", "--silent-after", "3 m"},
       "bad value for --silent-after: '3 m' (a duration: 90s, 3m, 2h, 1d)"},
      {{"check", "--cpu-high", "101"}, "bad value for --cpu-high: '101' (a percentage, 0 to 100)"},
      {{"html", "--hours", "0"}, "bad value for --hours: '0' (whole hours, 1 to 744)"},
      {{"html", "--out="}, "bad value for --out: ''"},
      {{"html", "--all=yes"}, "option --all takes no value"},
      {{"status", "--all"}, "option --all does not apply to status"},
      {{"check", "--max-skew", "0"}, "bad value for --max-skew: '0' (a duration: 90s, 3m, 2h, 1d)"},
      {{"check", "--cpu-high", "99", "--cpu-critical", "99"},
       "--cpu-high 99 is at or past --cpu-critical 99: a warning must come before its critical "
       "state"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    TWatchOptions options;
    std::string error;
    EXPECT_FALSE(ParseWatchOptions(c.Args, WatchCommands(), options, error));
    EXPECT_EQ(error, c.Error);
  }
}

TEST(WatchOptions, Durations) {
  EXPECT_EQ(ParseDurationMs("90"), 90'000);
  EXPECT_EQ(ParseDurationMs("90s"), 90'000);
  EXPECT_EQ(ParseDurationMs("3m"), 180'000);
  EXPECT_EQ(ParseDurationMs("2h"), 7'200'000);
  EXPECT_EQ(ParseDurationMs("1d"), 86'400'000);
  for (const char* bad :
       {"", "s", "0", "-1m", "1.5m", "3 m", "1w", "367d", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDurationMs(bad));
  }
}

}  // namespace
