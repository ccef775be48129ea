#include "watch/WatchOptions.h"

#include <gtest/gtest.h>

#include "watch/Commands.h"

namespace {

TEST(WatchOptions, Defaults) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"status"}, WatchCommands(), options, error));
  EXPECT_EQ(options.Command->Name, "status");
  EXPECT_EQ(options.Dirs, std::vector<std::string>{"/var/log/vitalcaster"});
  EXPECT_EQ(options.Rules.States.SilentAfterMs, 180'000);
  EXPECT_EQ(options.Rules.States.CpuHighPercent, 90);
  EXPECT_EQ(options.Rules.SilentCriticalMs, 600'000);
  EXPECT_EQ(options.Rules.CpuCriticalPercent, 98);
  EXPECT_EQ(options.Rules.States.MaxSkewMs, 300'000);
  EXPECT_EQ(options.Rules.States.FreeLowPercent, 10);
  EXPECT_EQ(options.Rules.FreeCriticalPercent, 5);
  EXPECT_EQ(options.TimeoutMs, 30'000);
  EXPECT_EQ(options.Hours, 24);
  EXPECT_FALSE(options.All);
  EXPECT_EQ(options.Colour, TColour::Auto);
}

// --dir once for each receiver, in order; the first replaces the default.
TEST(WatchOptions, SeveralReceiverFolders) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"--dir", "/srv/a", "status", "--dir=/srv/b"}, WatchCommands(),
                                options, error))
      << error;
  EXPECT_EQ(options.Dirs, (std::vector<std::string>{"/srv/a", "/srv/b"}));
  EXPECT_FALSE(ParseWatchOptions({"status", "--dir", ""}, WatchCommands(), options, error));
}

TEST(WatchOptions, EveryOptionBothWays) {
  TWatchOptions options;
  std::string error;
  ASSERT_TRUE(ParseWatchOptions({"--dir", "/srv/log", "check", "--silent-after=90s", "--cpu-high",
                                 "80.5", "--silent-critical", "1h", "--cpu-critical=99"},
                                WatchCommands(), options, error))
      << error;
  EXPECT_EQ(options.Command->Name, "check");
  EXPECT_EQ(options.Dirs, std::vector<std::string>{"/srv/log"});
  EXPECT_EQ(options.Rules.States.SilentAfterMs, 90'000);
  EXPECT_EQ(options.Rules.States.CpuHighPercent, 80.5);
  EXPECT_EQ(options.Rules.SilentCriticalMs, 3'600'000);
  EXPECT_EQ(options.Rules.CpuCriticalPercent, 99);
  ASSERT_TRUE(ParseWatchOptions({"check", "-t", "8", "--free-low=20", "--free-critical", "2.5"},
                                WatchCommands(), options, error))
      << error;
  EXPECT_EQ(options.TimeoutMs, 8'000);
  EXPECT_EQ(options.Rules.States.FreeLowPercent, 20);
  EXPECT_EQ(options.Rules.FreeCriticalPercent, 2.5);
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

// A critical threshold left at its default follows a warning given past it; one given, or a
// warning below the default, leaves it alone.
TEST(WatchOptions, CriticalDefaultsFollowALargerWarning) {
  const struct {
    std::vector<std::string> Args;
    int64_t SilentCriticalMs;
    double FreeCriticalPercent;
  } cases[] = {
      {{"check"}, 600'000, 5},
      {{"check", "--silent-after", "9m"}, 600'000, 5},
      {{"check", "--silent-after", "10m"}, 1'200'000, 5},
      {{"check", "--silent-after", "15m"}, 1'800'000, 5},
      {{"check", "--silent-after", "15m", "--silent-critical", "16m"}, 960'000, 5},
      {{"check", "--free-low", "20"}, 600'000, 5},
      {{"check", "--free-low", "4"}, 600'000, 2},
      {{"check", "--free-low", "0"}, 600'000, 0},
      {{"check", "--free-low", "4", "--free-critical", "1"}, 600'000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    TWatchOptions options;
    std::string error;
    ASSERT_TRUE(ParseWatchOptions(c.Args, WatchCommands(), options, error)) << error;
    EXPECT_EQ(options.Rules.SilentCriticalMs, c.SilentCriticalMs);
    EXPECT_EQ(options.Rules.FreeCriticalPercent, c.FreeCriticalPercent);
  }
}

TEST(WatchOptions, HelpAndVersion) {
  TWatchOptions options;
  std::string error;
  for (const char* help : {"--help", "-h", "help"}) {
    ASSERT_TRUE(ParseWatchOptions({help}, WatchCommands(), options, error));
    EXPECT_TRUE(options.Help);
  }
  EXPECT_EQ(options.Command, nullptr);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "--help"}, {"-h", "check"}, {"check", "--bogus", "-h"}}) {
    ASSERT_TRUE(ParseWatchOptions(args, WatchCommands(), options, error));
    EXPECT_TRUE(options.Help);
    ASSERT_NE(options.Command, nullptr);
    EXPECT_EQ(options.Command->Name, "check");
  }
  for (const char* version : {"--version", "-V"}) {
    ASSERT_TRUE(ParseWatchOptions({"status", version}, WatchCommands(), options, error));
    EXPECT_TRUE(options.Version);
  }
  // A command's help lists the options it takes, and only those.
  ASSERT_TRUE(ParseWatchOptions({"check", "--help"}, WatchCommands(), options, error));
  const std::string check = CommandUsageText(*options.Command);
  EXPECT_EQ(check.rfind("Usage: vitalcaster-watch check [OPTIONS]\n", 0), 0u) << check;
  for (const char* option : {"\n  -t DUR, --timeout DUR ", "\n  --free-critical PCT ",
                             "\n  --silent-critical DUR ", "\n  --free-low PCT "}) {
    EXPECT_NE(check.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(check.find("--hours"), std::string::npos);
  EXPECT_EQ(check.find("--color"), std::string::npos);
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
       "state; pass --cpu-critical above it"},
      {{"check", "-t"}, "option -t needs a value"},
      {{"status", "-t", "5"}, "option --timeout does not apply to status"},
      {{"check", "-x"}, "unknown option -x"},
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
