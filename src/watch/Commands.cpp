#include "watch/Commands.h"

#include "watch/CheckCommand.h"
#include "watch/HtmlCommand.h"
#include "watch/MetricsCommand.h"
#include "watch/StatusCommand.h"

namespace {

constexpr std::string_view kStates =
    "--dir --silent-after --cpu-high --mem-high --max-skew --free-low --maintenance "
    "--retire-after";

// The options of each command: those that set the states, and its own.
constexpr std::string_view kStatusOptions =
    "--dir --silent-after --cpu-high --mem-high --max-skew --free-low --maintenance "
    "--retire-after --color";
constexpr std::string_view kCheckOptions =
    "--dir --silent-after --cpu-high --mem-high --max-skew --free-low --maintenance "
    "--retire-after --silent-critical --cpu-critical --mem-critical --free-critical --timeout";
constexpr std::string_view kMetricsOptions =
    "--dir --silent-after --cpu-high --mem-high --max-skew --free-low --maintenance "
    "--retire-after --out";
constexpr std::string_view kHtmlOptions =
    "--dir --silent-after --cpu-high --mem-high --max-skew --free-low --maintenance "
    "--retire-after --out --hours --all";
static_assert(kStatusOptions.starts_with(kStates) && kCheckOptions.starts_with(kStates) &&
              kMetricsOptions.starts_with(kStates) && kHtmlOptions.starts_with(kStates));

const TCommandEntry kCommands[] = {
    {"status", "one line per host, those needing attention first", kStatusOptions, RunStatus},
    {"check", "a monitoring plugin: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN", kCheckOptions,
     RunCheck, CheckUsageError},
    {"metrics", "the newest values in the Prometheus text format", kMetricsOptions, RunMetrics},
    {"html", "one self-contained HTML page of the hosts needing attention", kHtmlOptions, RunHtml},
};

}  // namespace

std::span<const TCommandEntry> WatchCommands() { return kCommands; }
