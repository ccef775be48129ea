#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "watch/Fleet.h"
#include "watch/OutputFile.h"
#include "watch/TrendBuilder.h"
#include "watch/WatchOptions.h"

// `html`: one self-contained page (inline CSS and SVG; no script, no network): per host a state
// badge, the age of the newest report, a CPU sparkline over the window, a bar per volume with
// its free share and its change over the window, the alert; hosts in trouble first. Only the
// hosts needing attention are listed, at most `Limit` of them (the rest counted), and the OK
// hosts are counted, unless `All`: so memory stays bounded whatever the number of hosts.
// Every text is written through THtmlWriter, which escapes it.

struct THtmlOptions {
  int Hours = 24;
  int Slots = 96;              // sparkline points: 15 minutes each over 24 hours
  size_t Limit = 5000;         // rows of hosts needing attention
  bool All = false;            // every host, without a limit
  double FreeLowPercent = 10;  // a free share below shows its bar in red (--free-low)
};

// The page for the hosts of `fleet` (fleet.Unlisted counts those not listed), with each host's
// window from `trends` (keyed by host).
void WriteHtml(const TFleet& fleet, const std::map<std::string, THostTrend>& trends,
               const THtmlOptions& options, TTextOut& out);
std::string RenderHtml(const TFleet& fleet, const std::map<std::string, THostTrend>& trends,
                       const THtmlOptions& options);

int RunHtml(const TWatchOptions& options, TRunContext& context);
