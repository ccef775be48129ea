#pragma once

#include <string>
#include <vector>

#include "core/Settings.h"
#include "report/ReportCycle.h"
#include "system/Platform.h"

class TEventLog;

// A batch run is asked for when the first argument is "run" in any letter case; everything
// else opens the window.
bool IsBatchRun(const std::vector<std::string>& arguments);

// Loads the settings into `settings` and sends one report; prints "Could not load settings"
// when the file gives none, "Error sending to SERVER:PORT" when the report did not go out, and
// nothing else. A CPU load covers at least one second: a report with one takes the start-up
// sample once the settings are loaded and waits a second after it (a report without one takes
// no sample at all). Every line also goes to `event_log` (none: the standard output alone),
// with the event id of its kind (app/BatchEvents.h); a run without a line writes no entry. The
// exit code is 0 whatever happened.
int RunBatch(TSettings& settings, const TPlatform& platform, TEventLog* event_log = nullptr);

// The batch run's line for a report, empty when there is nothing to say. A report that the first
// server took: nothing, or with TlsInsecure "Sent to SERVER:PORT (TlsInsecure=1: ...)". One that a
// failover server took: FailoverLine. One that no server took: "Error sending to SERVER:PORT",
// over TCP and TLS with ": FAILURE" after it; offered to several, each server's failure.
std::string BatchLine(const TReportOutcome& outcome);
