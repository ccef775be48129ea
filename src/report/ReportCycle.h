#pragma once

#include <string>
#include <vector>

#include "core/Settings.h"
#include "system/Platform.h"
#include "transport/DeliveryOutcome.h"

// What one report did, for the edges (the batch run's line, the Test box) to put in words.
// The servers and ports are the settings' texts exactly as they hold them, not what was
// resolved or used: the announcements show them so.
struct TReportOutcome {
  std::string Datagram;  // the report as composed, UTF-8
  // Every server offered the report, in order, at least the first: the last one took it, or
  // none did (DeliverReport).
  std::vector<TServerAttempt> Attempts;

  bool Sent() const { return Attempts.back().Outcome.Delivered(); }
  // A failover server took it.
  bool SentToFailover() const { return Sent() && Attempts.size() > 1; }
  // The server that took it, or else the first one.
  const TServerAttempt& Server() const { return Sent() ? Attempts.back() : Attempts.front(); }
  // TlsInsecure: every report says that the server is not checked.
  bool Insecure() const { return Attempts.back().Outcome.Insecure; }
};

// One report: takes the measurements the settings ask for (CPU load first: every sample
// advances the sampler), composes the report and sends it in the system's code page. Shows
// nothing: the caller announces the outcome. The volumes and the server's host name get the
// platform's Limits: a volume that does not answer in time is left out, a lookup that does not
// answer in time is a failure to send.
TReportOutcome SendStatusReport(const TSettings& settings, const TPlatform& platform);
