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
  std::string_view Value;
  std::string_view Help;
  std::string_view Expected;
  bool (*Set)(std::string_view value, TWatchOptions& options);
};

constexpr std::string_view kDuration = " (a duration: 90s, 3m, 2h, 1d)";
constexpr std::string_view kPercentage = " (a percentage, 0 to 100)";

const TOptionEntry kOptions[] = {
    {"--dir", "DIR", "the receiver folder (default /var/log/vitalcaster)", "",
     [](std::string_view v, TWatchOptions& o) { return !v.empty() && (o.Dir = v, true); }},
    {"--silent-after", "DUR", "no report for this long: SILENT (default 3m; check: WARNING)",
     kDuration,
     [](std::string_view v, TWatchOptions& o) {
       return SetDuration(v, o.Rules.States.SilentAfterMs);
     }},
    {"--cpu-high", "PCT", "CPU load at or above: CPU HIGH (default 90; check: WARNING)",
     kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.States.CpuHighPercent);
     }},
    {"--mem-high", "PCT", "memory in use at or above: MEM HIGH (default 90; check: WARNING)",
     kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.States.MemHighPercent);
     }},
    {"--max-skew", "DUR",
     "a sender's RFC 5424 clock off by more: CLOCK SKEW (default 5m; check: WARNING)", kDuration,
     [](std::string_view v, TWatchOptions& o) { return SetDuration(v, o.Rules.States.MaxSkewMs); }},
    {"--silent-critical", "DUR", "silent this long: CRITICAL (default 10m)", kDuration,
     [](std::string_view v, TWatchOptions& o) { return SetDuration(v, o.Rules.SilentCriticalMs); }},
    {"--cpu-critical", "PCT", "CPU load at or above: CRITICAL (default 98)", kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.CpuCriticalPercent);
     }},
    {"--mem-critical", "PCT", "memory in use at or above: CRITICAL (default 98)", kPercentage,
     [](std::string_view v, TWatchOptions& o) {
       return SetPercent(v, o.Rules.MemCriticalPercent);
     }},
    {"--color", "WHEN", "auto (default: on a terminal), always or never",
     " (auto, always or never)",
     [](std::string_view v, TWatchOptions& o) {
       if (v != "auto" && v != "always" && v != "never") return false;
       o.Colour = v == "auto" ? TColour::Auto : v == "always" ? TColour::Always : TColour::Never;
       return true;
     }},
    {"--out", "FILE",
     "write FILE atomically, a regular file or a new one (default: standard output)", "",
     [](std::string_view v, TWatchOptions& o) { return !v.empty() && (o.Out = v, true); }},
    {"--hours", "N", "the window of the CPU sparkline and volume trends (default 24)",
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
    {"--all", "", "list every host, not only those needing attention", "",
     [](std::string_view, TWatchOptions& o) { return o.All = true; }},
};

const TOptionEntry* OptionNamed(std::string_view name) {
  for (const TOptionEntry& option : kOptions) {
    if (option.Name == name) return &option;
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

// "10m", "90s": the largest unit that divides the duration.
std::string DurationText(int64_t ms) {
  for (const auto& [unit, scale] :
       {std::pair{"d", 86'400'000LL}, {"h", 3'600'000LL}, {"m", 60'000LL}, {"s", 1'000LL}}) {
    if (ms % scale == 0) return std::to_string(ms / scale) + unit;
  }
  return std::to_string(ms) + "ms";
}

std::string PercentText(double percent) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, percent);
  return std::string(text, result.ptr);
}

// A warning threshold at or past its critical one: the warning would never come first.
bool ThresholdsAgree(const TWatchOptions& o, std::string& error) {
  const auto contradiction = [&error](std::string_view warning, const std::string& warning_value,
                                      std::string_view critical,
                                      const std::string& critical_value) {
    return Fail(error, std::string(warning) + " " + warning_value + " is at or past " +
                           std::string(critical) + " " + critical_value +
                           ": a warning must come before its critical state");
  };
  if (Takes(*o.Command, "--silent-critical") &&
      o.Rules.States.SilentAfterMs >= o.Rules.SilentCriticalMs) {
    return contradiction("--silent-after", DurationText(o.Rules.States.SilentAfterMs),
                         "--silent-critical", DurationText(o.Rules.SilentCriticalMs));
  }
  if (Takes(*o.Command, "--cpu-critical") &&
      o.Rules.States.CpuHighPercent >= o.Rules.CpuCriticalPercent) {
    return contradiction("--cpu-high", PercentText(o.Rules.States.CpuHighPercent), "--cpu-critical",
                         PercentText(o.Rules.CpuCriticalPercent));
  }
  if (Takes(*o.Command, "--mem-critical") &&
      o.Rules.States.MemHighPercent >= o.Rules.MemCriticalPercent) {
    return contradiction("--mem-high", PercentText(o.Rules.States.MemHighPercent), "--mem-critical",
                         PercentText(o.Rules.MemCriticalPercent));
  }
  return true;
}

}  // namespace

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
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "help" || arg == "--help" || arg == "-h") return options.Help = true;
    if (arg == "--version") return options.Version = true;
    if (arg.rfind("--", 0) == 0) {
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
  for (const auto& [entry, value] : given) {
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
  return ThresholdsAgree(options, error);
}

std::string UsageText(std::span<const TCommandEntry> commands) {
  const auto column = [](std::string text) {
    text.resize(std::max<size_t>(text.size() + 1, 24), ' ');
    return text;
  };
  std::string text =
      "Usage: vitalcaster-watch COMMAND [OPTIONS]\n\n"
      "Reads the reports that the vitalcaster receiver configurations file, one JSON line per "
      "report\nin DIR/HOST.log (and its rotated predecessor HOST.log.1), and tells which hosts "
      "need attention.\n\nCommands:\n";
  for (const TCommandEntry& command : commands) {
    text += column("  " + std::string(command.Name)) + std::string(command.Help) + "\n";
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
    const std::string value = option.Value.empty() ? "" : " " + std::string(option.Value);
    text += column("  " + std::string(option.Name) + value) +
            (count == commands.size() ? "" : takers + ": ") + std::string(option.Help) + "\n";
  }
  return text +
         "\nStates, in the order of attention: UNVERIFIED (a client certificate that names "
         "another host;\ncheck: CRITICAL), SILENT, UNREADABLE (a host file that cannot be read; "
         "check: UNKNOWN),\nLOW DISK (the agent's \"Low disk space\" alert; check: CRITICAL), "
         "SERVICE DOWN (a watched service not running; check: CRITICAL),\nCLOCK SKEW, CPU HIGH, "
         "MEM HIGH, OK.\nAges are the receiver's clock: when each report arrived.\n\n"
         "Durations: 90 or 90s, 3m, 2h, 1d. Exit status: 0, 1 on an error, 2 for a usage error;\n"
         "check exits with its plugin code, 3 (UNKNOWN) on any error.\n";
}
