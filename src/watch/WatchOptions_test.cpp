#include "watch/WatchOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(WatchOptions, Defaults) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"status"}, options, error));
  EXPECT_EQ(options.Command, TCommand::Status);
  EXPECT_EQ(options.Dir, "/var/log/vitalcaster");
  EXPECT_EQ(options.Rules.States.SilentAfterMs, 180'000);
  EXPECT_EQ(options.Rules.States.CpuHighPercent, 90);
  EXPECT_EQ(options.Rules.SilentCriticalMs, 600'000);
  EXPECT_EQ(options.Rules.CpuCriticalPercent, 98);
  EXPECT_EQ(options.Hours, 24);
  EXPECT_EQ(options.Colour, TColour::Auto);
}

TEST(WatchOptions, EveryOptionBothWays) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"--dir", "/srv/log", "check", "--silent-after=90s", "--cpu-high",
                                 "80.5", "--silent-critical", "1h", "--cpu-critical=99"},
                                options, error))
      << error;
  EXPECT_EQ(options.Command, TCommand::Check);
  EXPECT_EQ(options.Dir, "/srv/log");
  EXPECT_EQ(options.Rules.States.SilentAfterMs, 90'000);
  EXPECT_EQ(options.Rules.States.CpuHighPercent, 80.5);
  EXPECT_EQ(options.Rules.SilentCriticalMs, 3'600'000);
  EXPECT_EQ(options.Rules.CpuCriticalPercent, 99);
  ASSERT_TRUE(ParseWatchOptions({"html", "--out", "/tmp/f.html", "--hours", "6"}, options, error));
  EXPECT_EQ(options.Out, "/tmp/f.html");
  EXPECT_EQ(options.Hours, 6);
  ASSERT_TRUE(ParseWatchOptions({"status", "--color", "never"}, options, error));
  EXPECT_EQ(options.Colour, TColour::Never);
  ASSERT_TRUE(ParseWatchOptions({"metrics", "--out=/x.prom"}, options, error));
  EXPECT_EQ(options.Out, "/x.prom");
}

TEST(WatchOptions, HelpAndVersion) {
  TWatchOptions options;
  std::string error;
  for (const char* help : {"--help", "-h", "help"}) {
    ASSERT_TRUE(ParseWatchOptions({help}, options, error));
    EXPECT_EQ(options.Command, TCommand::Help);
  }
  ASSERT_TRUE(ParseWatchOptions({"status", "--help"}, options, error));
  EXPECT_EQ(options.Command, TCommand::Help);
  ASSERT_TRUE(ParseWatchOptions({"--version"}, options, error));
  EXPECT_EQ(options.Command, TCommand::Version);
  EXPECT_NE(UsageText().find("--silent-after DUR"), std::string::npos);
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
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    TWatchOptions options;
    std::string error;
    EXPECT_FALSE(ParseWatchOptions(c.Args, options, error));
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
