#include "watch/WatchOptions.h"

#include <charconv>

namespace {

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// The options that each command takes beside --dir.
struct TOptionRule {
  std::string_view Name;
  bool Status, Check, Metrics, Html;
};

constexpr TOptionRule kOptions[] = {
    {"--dir", true, true, true, true},
    {"--silent-after", true, true, true, true},
    {"--cpu-high", true, true, true, true},
    {"--silent-critical", false, true, false, false},
    {"--cpu-critical", false, true, false, false},
    {"--color", true, false, false, false},
    {"--out", false, false, true, true},
    {"--hours", false, false, false, true},
};

bool Takes(const TOptionRule& rule, TCommand command) {
  switch (command) {
    case TCommand::Status:
      return rule.Status;
    case TCommand::Check:
      return rule.Check;
    case TCommand::Metrics:
      return rule.Metrics;
    case TCommand::Html:
      return rule.Html;
    default:
      break;
  }
  return false;
}

const TOptionRule* RuleOf(std::string_view name) {
  for (const TOptionRule& rule : kOptions) {
    if (rule.Name == name) return &rule;
  }
  return nullptr;
}

std::optional<TCommand> CommandNamed(std::string_view name) {
  if (name == "status") return TCommand::Status;
  if (name == "check") return TCommand::Check;
  if (name == "metrics") return TCommand::Metrics;
  if (name == "html") return TCommand::Html;
  if (name == "help" || name == "--help" || name == "-h") return TCommand::Help;
  if (name == "--version") return TCommand::Version;
  return std::nullopt;
}

std::optional<double> ParsePercent(std::string_view text) {
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  if (value < 0 || value > 100) return {};
  return value;
}

// Sets one option's value; false with `error` when the value is not one.
bool SetOption(std::string_view name, const std::string& value, TWatchOptions& o,
               std::string& error) {
  const std::string bad = "bad value for " + std::string(name) + ": '" + value + "'";
  if (name == "--dir" || name == "--out") {
    if (value.empty()) return Fail(error, bad);
    (name == "--dir" ? o.Dir : o.Out) = value;
  } else if (name == "--silent-after" || name == "--silent-critical") {
    const std::optional<int64_t> ms = ParseDurationMs(value);
    if (!ms) return Fail(error, bad + " (a duration: 90s, 3m, 2h, 1d)");
    (name == "--silent-after" ? o.Rules.States.SilentAfterMs : o.Rules.SilentCriticalMs) = *ms;
  } else if (name == "--cpu-high" || name == "--cpu-critical") {
    const std::optional<double> percent = ParsePercent(value);
    if (!percent) return Fail(error, bad + " (a percentage, 0 to 100)");
    (name == "--cpu-high" ? o.Rules.States.CpuHighPercent : o.Rules.CpuCriticalPercent) = *percent;
  } else if (name == "--color") {
    if (value != "auto" && value != "always" && value != "never") {
      return Fail(error, bad + " (auto, always or never)");
    }
    o.Colour = value == "auto"     ? TColour::Auto
               : value == "always" ? TColour::Always
                                   : TColour::Never;
  } else if (name == "--hours") {
    int hours = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), hours);
    if (failure != std::errc() || end != value.data() + value.size() || hours < 1 ||
        hours > 24 * 31) {
      return Fail(error, bad + " (whole hours, 1 to 744)");
    }
    o.Hours = hours;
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

bool ParseWatchOptions(const std::vector<std::string>& args, TWatchOptions& options,
                       std::string& error) {
  options = TWatchOptions{};
  std::optional<TCommand> command;
  size_t command_at = 0;
  std::vector<std::pair<std::string, std::string>> given;  // checked once the command is known
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) == 0 && !CommandNamed(arg)) {
      const size_t equals = arg.find('=');
      std::string name = arg.substr(0, equals);
      if (!RuleOf(name)) return Fail(error, "unknown option " + name);
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Fail(error, "option " + name + " needs a value");
      }
      given.emplace_back(std::move(name), std::move(value));
      continue;
    }
    const std::optional<TCommand> named = CommandNamed(arg);
    if (!named) return Fail(error, "unknown command or argument '" + arg + "'");
    if (*named == TCommand::Help || *named == TCommand::Version) {
      options.Command = *named;
      return true;
    }
    if (command) return Fail(error, "more than one command: '" + arg + "'");
    command = named;
    command_at = i;
    options.Command = *named;
  }
  if (!command) return Fail(error, "no command given");
  for (const auto& [name, value] : given) {
    if (!Takes(*RuleOf(name), *command)) {
      return Fail(error, "option " + name + " does not apply to " + args[command_at]);
    }
    if (!SetOption(name, value, options, error)) return false;
  }
  return true;
}

std::string UsageText() {
  return R"(Usage: vitalcaster-watch COMMAND [OPTIONS]

Reads the reports that the vitalcaster receiver configurations file, one JSON line per report
in DIR/HOST.log (and its rotated predecessor HOST.log.1), and tells which hosts need attention.

Commands:
  status                one line per host, those needing attention first
  check                 a monitoring plugin: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN
  metrics               the newest values in the Prometheus text format
  html                  one self-contained HTML page of the fleet

Options (every command):
  --dir DIR             the receiver folder (default /var/log/vitalcaster)
  --silent-after DUR    no report for this long: SILENT (default 3m; check: WARNING)
  --cpu-high PCT        CPU load at or above: CPU HIGH (default 90; check: WARNING)
check:
  --silent-critical DUR silent this long: CRITICAL (default 10m)
  --cpu-critical PCT    CPU load at or above: CRITICAL (default 98)
                        LOW DISK (the agent's "Low disk space" alert) is always CRITICAL
status:
  --color WHEN          auto (default: on a terminal), always or never
metrics, html:
  --out FILE            write FILE atomically (default: standard output)
html:
  --hours N             the window of the CPU sparkline and volume trends (default 24)

Durations: 90 or 90s, 3m, 2h, 1d. Exit status: 0, 1 on an error, 2 for a usage error;
check exits with its plugin code, 3 (UNKNOWN) on any error.
)";
}
