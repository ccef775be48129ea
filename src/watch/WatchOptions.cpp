#include "watch/WatchOptions.h"

#include <algorithm>
#include <charconv>

namespace {

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

std::optional<double> ParsePercent(std::string_view text) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (value < 0 || value > 100) return {};
  return value;
}

bool SetDuration(std::string_view text, int64_t& ms) {
  const std::optional<int64_t> value = ParseDurationMs(text);
  if (value) ms = *value;
  return value.has_value();
}

bool SetPercent(std::string_view text, double& percent) {
  const std::optional<double> value = ParsePercent(text);
  if (value) percent = *value;
  return value.has_value();
}

// One option: its name, the placeholder of its value (empty: a flag), its help, what a good
// value looks like (for the error), and how it sets its value.
struct TOptionEntry {
  std::string_view Name;
  std::string_view Short;  // "-t", or empty
  std::string_view Value;
  std::string_view Help;
  std::string_view Expected;
  bool (*Set)(std::string_view value, TWatchOptions& options);
};

constexpr std::string_view kDuration = " (a duration: 90s, 3m, 2h, 1d)";
constexpr std::string_view kPercentage = " (a percentage, 0 to 100)";

const TOptionEntry kOptions[] = {
    {"--dir", "", "DIR",
     "the receiver folder (default /var/log/vitalcaster); again for each further receiver", "",
     [](std::string_view v, TWatchOptions& o) {
       if (v.empty()) return false;
       if (!o.DirsGiven) o.Dirs.clear();
       o.DirsGiven = true;
       o.Dirs.emplace_back(v);
       return true;
     }},
    {"--silent-after", "", "DUR", "no report for this long: SILENT (default 3m; check: WARNING)",
     kDuration,
     [](std::string_view v, TWatchOptions& o) {
       return SetDuration(v, o.Rules.States.SilentAfterMs);
     }},
    {"--cpu-high", "", "PCT", "CPU load at or above: CPU HIGH (default 90; check: WARNING)",
     kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.States.CpuHighPercent);
     }},
    {"--mem-high", "", "PCT", "memory in use at or above: MEM HIGH (default 90; check: WARNING)",
     kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.States.MemHighPercent);
     }},
    {"--max-skew", "", "DUR",
     "a sender's RFC 5424 clock off by more: CLOCK SKEW (default 5m; check: WARNING)", kDuration,
     [](std::string_view v, TWatchOptions& o) { return SetDuration(v, o.Rules.States.MaxSkewMs); }},
    {"--free-low", "", "PCT",
     "a volume's free share below: LOW DISK (default 10, 0: never; check: WARNING)", kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.States.FreeLowPercent);
     }},
    {"--maintenance", "", "FILE",
     "hosts in planned maintenance (default /etc/vitalcaster-watch/maintenance, if there)", "",
     [](std::string_view v, TWatchOptions& o) {
       if (v.empty()) return false;
       o.MaintenanceFile = v;
       return o.MaintenanceGiven = true;
     }},
    {"--retire-after", "", "DUR",
     "silent this long: retired, counted but not listed (default: never)", kDuration,
     [](std::string_view v, TWatchOptions& o) {
       return SetDuration(v, o.Rules.States.RetireAfterMs);
     }},
    {"--silent-critical", "", "DUR",
     "silent this long: CRITICAL (default 10m, or twice --silent-after from 10m on)", kDuration,
     [](std::string_view v, TWatchOptions& o) { return SetDuration(v, o.Rules.SilentCriticalMs); }},
    {"--cpu-critical", "", "PCT", "CPU load at or above: CRITICAL (default 98)", kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.CpuCriticalPercent);
     }},
    {"--mem-critical", "", "PCT", "memory in use at or above: CRITICAL (default 98)", kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.MemCriticalPercent);
     }},
    {"--free-critical", "", "PCT",
     "a volume's free share below: CRITICAL (default 5, or half --free-low below 10)", kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.FreeCriticalPercent);
     }},
    {"--timeout", "-t", "DUR",
     "answer UNKNOWN when the run takes longer (default 30s, inside Nagios's 60s)", kDuration,
     [](std::string_view v, TWatchOptions& o) { return SetDuration(v, o.TimeoutMs); }},
    {"--color", "", "WHEN", "auto (default: on a terminal), always or never",
     " (auto, always or never)",
     [](std::string_view v, TWatchOptions& o) {
       if (v != "auto" && v != "always" && v != "never") return false;
       o.Colour = v == "auto" ? TColour::Auto : v == "always" ? TColour::Always : TColour::Never;
       return true;
     }},
    {"--out", "", "FILE",
     "write FILE atomically, a regular file or a new one (default: standard output)", "",
     [](std::string_view v, TWatchOptions& o) { return !v.empty() && (o.Out = v, true); }},
    {"--hours", "", "N", "the window of the CPU sparkline and volume trends (default 24)",
     " (whole hours, 1 to 744)",
     [](std::string_view v, TWatchOptions& o) {
       int hours = 0;
       const auto [end, failure] = std::from_chars(v.data(), v.data() + v.size(), hours);
       if (failure != std::errc() || end != v.data() + v.size() || hours < 1 || hours > 24 * 31) {
         return false;
       }
       o.Hours = hours;
       return true;
     }},
    {"--all", "", "", "list every host, not only those needing attention", "",
     [](std::string_view, TWatchOptions& o) { return o.All = true; }},
};

const TOptionEntry* OptionNamed(std::string_view name) {
  for (const TOptionEntry& option : kOptions) {
    if (option.Name == name || (!option.Short.empty() && option.Short == name)) return &option;
  }
  return nullptr;
}

bool Takes(const TCommandEntry& command, std::string_view option) {
  std::string_view rest = command.Options;
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    if (rest.substr(0, space) == option) return true;
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return false;
}

const TCommandEntry* CommandNamed(std::span<const TCommandEntry> commands, std::string_view name) {
  for (const TCommandEntry& command : commands) {
    if (command.Name == name) return &command;
  }
  return nullptr;
}

std::string PercentText(double percent) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, percent);
  return std::string(text, result.ptr);
}

// Critical thresholds left at their defaults follow a warning given past them, so that
// "--silent-after 15m" alone means something: silent 30m is CRITICAL, a free share below half
// of --free-low is. CPU has no room above its default (98 %): the error says what to pass.
void FollowWarnings(TWatchOptions& o, const std::vector<std::string_view>& given) {
  const auto was_given = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  if (!was_given("--silent-critical") && o.Rules.States.SilentAfterMs >= o.Rules.SilentCriticalMs) {
    o.Rules.SilentCriticalMs = 2 * o.Rules.States.SilentAfterMs;
  }
  if (!was_given("--free-critical")) {
    o.Rules.FreeCriticalPercent =
        std::min(o.Rules.FreeCriticalPercent, o.Rules.States.FreeLowPercent / 2);
  }
}

// A warning threshold at or past its critical one: the warning would never come first.
bool ThresholdsAgree(const TWatchOptions& o, const std::vector<std::string_view>& given,
                     std::string& error) {
  const auto contradiction = [&](std::string_view warning, const std::string& warning_value,
                                 std::string_view critical, const std::string& critical_value,
                                 std::string_view side) {
    const bool defaulted = std::find(given.begin(), given.end(), critical) == given.end();
    return Fail(error, std::string(warning) + " " + warning_value + " is at or past " +
                           std::string(critical) + " " + critical_value +
                           (defaulted ? " (its default)" : "") +
                           ": a warning must come before its critical state; pass " +
                           std::string(critical) + " " + std::string(side) + " it");
  };
  if (Takes(*o.Command, "--silent-critical") &&
      o.Rules.States.SilentAfterMs >= o.Rules.SilentCriticalMs) {
    return contradiction("--silent-after", DurationText(o.Rules.States.SilentAfterMs),
                         "--silent-critical", DurationText(o.Rules.SilentCriticalMs), "above");
  }
  if (Takes(*o.Command, "--cpu-critical") &&
      o.Rules.States.CpuHighPercent >= o.Rules.CpuCriticalPercent) {
    return contradiction("--cpu-high", PercentText(o.Rules.States.CpuHighPercent), "--cpu-critical",
                         PercentText(o.Rules.CpuCriticalPercent), "above");
  }
  if (Takes(*o.Command, "--mem-critical") &&
      o.Rules.States.MemHighPercent >= o.Rules.MemCriticalPercent) {
    return contradiction("--mem-high", PercentText(o.Rules.States.MemHighPercent), "--mem-critical",
                         PercentText(o.Rules.MemCriticalPercent), "above");
  }
  // Off (0) is off for both.
  if (Takes(*o.Command, "--free-critical") && o.Rules.States.FreeLowPercent > 0 &&
      o.Rules.States.FreeLowPercent <= o.Rules.FreeCriticalPercent) {
    return contradiction("--free-low", PercentText(o.Rules.States.FreeLowPercent),
                         "--free-critical", PercentText(o.Rules.FreeCriticalPercent), "below");
  }
  return true;
}

const TCommandEntry* CommandAmong(std::span<const TCommandEntry> commands,
                                  const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (const TCommandEntry* command = CommandNamed(commands, arg)) return command;
  }
  return nullptr;
}

std::string Column(std::string text) {
  text.resize(std::max<size_t>(text.size() + 1, 24), ' ');
  return text;
}

std::string OptionColumn(const TOptionEntry& option) {
  const std::string value = option.Value.empty() ? "" : " " + std::string(option.Value);
  const std::string short_form =
      option.Short.empty() ? "" : std::string(option.Short) + value + ", ";
  return Column("  " + short_form + std::string(option.Name) + value);
}

}  // namespace

std::string DurationText(int64_t ms) {
  for (const auto& [unit, scale] :
       {std::pair{"d", 86'400'000LL}, {"h", 3'600'000LL}, {"m", 60'000LL}, {"s", 1'000LL}}) {
    if (ms % scale == 0) return std::to_string(ms / scale) + unit;
  }
  return std::to_string(ms) + "ms";
}

std::optional<int64_t> ParseDurationMs(std::string_view text) {
  int64_t scale = 1000;
  if (!text.empty()) {
    switch (text.back()) {
      case 's':
        text.remove_suffix(1);
        break;
      case 'm':
        scale = 60'000, text.remove_suffix(1);
        break;
      case 'h':
        scale = 3'600'000, text.remove_suffix(1);
        break;
      case 'd':
        scale = 86'400'000, text.remove_suffix(1);
        break;
      default:
        break;
    }
  }
  int64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (count < 1 || count > 366 * 86'400'000LL / scale) return {};
  return count * scale;
}

bool ParseWatchOptions(const std::vector<std::string>& args,
                       std::span<const TCommandEntry> commands, TWatchOptions& options,
                       std::string& error) {
  options = TWatchOptions{};
  std::vector<std::pair<const TOptionEntry*, std::string>> given;  // set once the command is known
  for (const std::string& arg : args) {
    if (arg == "help" || arg == "--help" || arg == "-h") {
      options.Command = CommandAmong(commands, args);  // "check --help": check's options
      return options.Help = true;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--version" || arg == "-V") return options.Version = true;
    if (arg.rfind("--", 0) == 0 || (arg.size() == 2 && arg[0] == '-')) {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      const TOptionEntry* option = OptionNamed(name);
      if (option == nullptr) return Fail(error, "unknown option " + name);
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (!option->Value.empty()) {
        if (i + 1 == args.size()) return Fail(error, "option " + name + " needs a value");
        value = args[++i];
      }
      given.emplace_back(option, std::move(value));
      continue;
    }
    const TCommandEntry* named = CommandNamed(commands, arg);
    if (named == nullptr) return Fail(error, "unknown command or argument '" + arg + "'");
    if (options.Command != nullptr) return Fail(error, "more than one command: '" + arg + "'");
    options.Command = named;
  }
  if (options.Command == nullptr) return Fail(error, "no command given");
  std::vector<std::string_view> given_names;
  for (const auto& [entry, value] : given) {
    given_names.push_back(entry->Name);
    const TOptionEntry& option = *entry;
    const std::string name(option.Name);
    if (!Takes(*options.Command, option.Name)) {
      return Fail(error,
                  "option " + name + " does not apply to " + std::string(options.Command->Name));
    }
    if (option.Value.empty() && !value.empty())
      return Fail(error, "option " + name + " takes no value");
    if (!option.Set(value, options)) {
      return Fail(error,
                  "bad value for " + name + ": '" + value + "'" + std::string(option.Expected));
    }
  }
  FollowWarnings(options, given_names);
  return ThresholdsAgree(options, given_names, error);
}

std::string UsageText(std::span<const TCommandEntry> commands) {
  std::string text =
      "Usage: vitalcaster-watch COMMAND [OPTIONS]\n\n"
      "Reads the reports that the vitalcaster receiver configurations file, one JSON line per "
      "report\nin DIR/HOST.log (and its rotated predecessor HOST.log.1), and tells which hosts "
      "need attention.\n\nCommands (COMMAND --help lists a command's options):\n";
  for (const TCommandEntry& command : commands) {
    text += Column("  " + std::string(command.Name)) + std::string(command.Help) + "\n";
  }
  text += "\nOptions:\n";
  for (const TOptionEntry& option : kOptions) {
    std::string takers;
    size_t count = 0;
    for (const TCommandEntry& command : commands) {
      if (!Takes(command, option.Name)) continue;
      takers += (takers.empty() ? "" : ", ") + std::string(command.Name);
      ++count;
    }
    text += OptionColumn(option) + (count == commands.size() ? "" : takers + ": ") +
            std::string(option.Help) + "\n";
  }
  return text + Column("  -h, --help") + "this text\n" + Column("  -V, --version") +
         "the version\n"
         "\nStates, in the order of attention: UNVERIFIED (a client certificate that names "
         "another host;\ncheck: CRITICAL), SILENT, UNREADABLE (a host file that cannot be read; "
         "check: UNKNOWN),\nLOW DISK (the agent's \"Low disk space\" alert, check: CRITICAL; or a "
         "free share below\n--free-low), SERVICE DOWN (a watched service not running; check: "
         "CRITICAL),\nCLOCK SKEW, CPU HIGH, MEM HIGH, MAINTENANCE (named by the maintenance file; "
         "needs no\nattention), OK.\n"
         "Ages are the receiver's clock: when each report arrived.\n\n"
         "Durations: 90 or 90s, 3m, 2h, 1d. Exit status: 0, 1 on an error, 2 for a usage error;\n"
         "check exits with its plugin code, 3 (UNKNOWN) on any error.\n";
}

std::string CommandUsageText(const TCommandEntry& command) {
  std::string text = "Usage: vitalcaster-watch " + std::string(command.Name) + " [OPTIONS]\n\n" +
                     std::string(command.Help) + "\n\nOptions:\n";
  for (const TOptionEntry& option : kOptions) {
    if (Takes(command, option.Name)) text += OptionColumn(option) + std::string(option.Help) + "\n";
  }
  return text + Column("  -h, --help") + "this text\n" +
         "\nvitalcaster-watch --help tells the states, durations and exit status.\n";
}
