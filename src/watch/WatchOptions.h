#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "watch/Fleet.h"
#include "watch/OutputFile.h"
#include "watch/RunLimit.h"

// The command line: the options, and the shape of a command (Commands.cpp holds the table).

enum class TColour { Auto, Always, Never };

struct TCheckRules {
  TStateRules States;                  // SILENT, CPU HIGH and CLOCK SKEW start at WARNING
  int64_t SilentCriticalMs = 600'000;  // silent this long (or never reported): CRITICAL
  double CpuCriticalPercent = 98;      // a load at or above: CRITICAL
  double MemCriticalPercent = 98;      // memory in use at or above: CRITICAL (MEM HIGH: WARNING)
  double FreeCriticalPercent = 5;      // a volume's free share below: CRITICAL
  // SERVICE DOWN, a watched service not running, is CRITICAL.
  // LOW DISK by the agent's own alert and UNVERIFIED are always CRITICAL; UNREADABLE UNKNOWN.
};

struct TCommandEntry;

struct TWatchOptions {
  const TCommandEntry* Command = nullptr;  // null for --version and --help without a command
  bool Help = false;
  bool Version = false;
  // The receiver folders, --dir once for each (a primary and its failover receiver).
  std::vector<std::string> Dirs{"/var/log/vitalcaster"};
  bool DirsGiven = false;          // the first --dir replaces the default
  TCheckRules Rules;               // the states (every command) and check's critical thresholds
  std::string Out;                 // metrics, html: the file to write; empty: standard output
  int Hours = 24;                  // html: the window
  bool All = false;                // html: every host, not only those needing attention
  TColour Colour = TColour::Auto;  // status
  int64_t TimeoutMs = 30'000;      // check: the whole run's bound
  std::string MaintenanceFile{kDefaultMaintenanceFile};
  bool MaintenanceGiven = false;  // --maintenance: the file must be there
};

// What a command runs with besides its options.
struct TRunContext {
  int64_t NowMs = 0;           // the clock, Unix time in ms
  bool Terminal = false;       // standard output is a terminal
  TTextOut& Out;               // standard output
  std::string& Err;            // standard error
  TRunLimit* Limit = nullptr;  // check --timeout; none in tests that do not test it
};

// One command: its name, one line of help, the options it takes (names separated by spaces),
// what it runs (returning the exit status), and, when it answers a usage error in a way of its
// own (check, as a plugin), how.
struct TCommandEntry {
  std::string_view Name;
  std::string_view Help;
  std::string_view Options;
  int (*Run)(const TWatchOptions& options, TRunContext& context);
  int (*UsageError)(const std::string& reason, TRunContext& context) = nullptr;
};

// Parses the arguments after the program name: a command of `commands` and its options,
// "--name VALUE" or "--name=VALUE" ("--all" takes none), a short form "-t VALUE", in any
// order. A critical threshold left at its default follows a warning given past it (see
// FollowWarnings). False with `error` set
// (one line, no program name) on an unknown command or option, an option the command does not
// take, a missing or bad value, or thresholds that contradict each other (a warning at or past
// its critical one). `options.Command` is set as soon as the command is known, so that a
// command can still answer a bad option in its own way.
bool ParseWatchOptions(const std::vector<std::string>& args,
                       std::span<const TCommandEntry> commands, TWatchOptions& options,
                       std::string& error);

// A duration: a whole number with an optional unit s, m, h or d (seconds without one):
// "90", "90s", "3m", "2h", "1d". At least one second, at most 366 days.
std::optional<int64_t> ParseDurationMs(std::string_view text);

// A duration as an option takes it: "10m", "90s" (the largest unit that divides it).
std::string DurationText(int64_t ms);

// The text of --help, made from `commands` and the options.
std::string UsageText(std::span<const TCommandEntry> commands);

// The text of "COMMAND --help": the options `command` takes.
std::string CommandUsageText(const TCommandEntry& command);
