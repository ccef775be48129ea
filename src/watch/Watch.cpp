#include "watch/Watch.h"

#include "watch/CommandOutput.h"
#include "watch/Commands.h"

int RunWatch(const std::vector<std::string>& args, int64_t now_ms, bool terminal, TTextOut& out,
             std::string& err, TRunLimit* limit) {
  TRunContext context{now_ms, terminal, out, err, limit};
  TWatchOptions options;
  std::string error;
  if (!ParseWatchOptions(args, WatchCommands(), options, error)) {
    if (options.Command != nullptr && options.Command->UsageError != nullptr) {
      return options.Command->UsageError(error, context);
    }
    Failure(context, error, kExitUsage);
    err += "Try 'vitalcaster-watch --help'.\n";
    return kExitUsage;
  }
  if (options.Help) {
    out.Write(options.Command != nullptr ? CommandUsageText(*options.Command)
                                         : UsageText(WatchCommands()));
    return 0;
  }
  if (options.Version) {
    out.Write("vitalcaster-watch " VC_WATCH_VERSION "\n");
    return 0;
  }
  // The maintenance entries running now: every command's states need them.
  if (!ReadMaintenanceFile(options.MaintenanceFile, options.MaintenanceGiven, now_ms,
                           options.Rules.States.Maintenance, error)) {
    if (options.Command->UsageError != nullptr) return options.Command->UsageError(error, context);
    return Failure(context, error);
  }
  return options.Command->Run(options, context);
}
