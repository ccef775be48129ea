#include "watch/Watch.h"

#include "watch/CheckCommand.h"
#include "watch/HtmlCommand.h"
#include "watch/MetricsCommand.h"
#include "watch/OutputFile.h"
#include "watch/StatusCommand.h"
#include "watch/WatchOptions.h"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "vitalcaster-watch";

int Failure(std::string& err, const std::string& message, int code) {
  err += std::string(kProgram) + ": " + message + "\n";
  return code;
}

// Standard output, or the file of --out written atomically.
int Deliver(const TWatchOptions& options, const std::string& text, std::string& out,
            std::string& err) {
  if (options.Out.empty() || options.Out == "-") {
    out += text;
    return 0;
  }
  std::string error;
  if (!WriteFileAtomically(options.Out, text, error)) return Failure(err, error, kExitError);
  return 0;
}

int RunCommand(const TWatchOptions& options, int64_t now_ms, bool terminal, std::string& out,
               std::string& err) {
  const TStateRules& rules = options.Rules.States;
  TFleet fleet;
  std::string error;
  if (options.Command == TCommand::Html) {
    const THtmlOptions html{options.Hours, THtmlOptions{}.Slots};
    std::map<std::string, THostTrend> trends;
    if (!ReadFleetTrends(options.Dir, now_ms, rules, html, fleet, trends, error)) {
      return Failure(err, error, kExitError);
    }
    return Deliver(options, RenderHtml(fleet, trends, html), out, err);
  }
  const bool read = ReadFleet(options.Dir, now_ms, rules, fleet, error);
  if (options.Command == TCommand::Check) {
    const TCheckResult result = read ? EvaluateCheck(fleet, options.Rules) : UnknownCheck(error);
    out += result.Output;
    return result.ExitCode;
  }
  if (!read) return Failure(err, error, kExitError);
  if (options.Command == TCommand::Metrics) return Deliver(options, FormatMetrics(fleet), out, err);
  const bool colour =
      options.Colour == TColour::Always || (options.Colour == TColour::Auto && terminal);
  out += FormatStatus(fleet, colour);
  return 0;
}

}  // namespace

int RunWatch(const std::vector<std::string>& args, int64_t now_ms, bool terminal, std::string& out,
             std::string& err) {
  TWatchOptions options;
  std::string error;
  if (!ParseWatchOptions(args, options, error)) {
    if (options.Command == TCommand::Check) {
      out += UnknownCheck(error).Output;
      return kPluginUnknown;
    }
    return Failure(err, error + "\nTry '" + kProgram + " --help'.", kExitUsage);
  }
  if (options.Command == TCommand::Help) {
    out += UsageText();
    return 0;
  }
  if (options.Command == TCommand::Version) {
    out += std::string(kProgram) + " " + VC_WATCH_VERSION + "\n";
    return 0;
  }
  return RunCommand(options, now_ms, terminal, out, err);
}
