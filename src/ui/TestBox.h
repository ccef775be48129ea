#pragma once

#include <string>

#include "report/ReportCycle.h"

// What the Test button's message box shows for a report.
struct TTestBox {
  std::string Caption;  // DeliveryCaption
  // The report as composed, then FailoverLine when a failover server took it, then TlsInsecure's
  // note; or the failure (the first server's alone, as it always was; each server's on a line of
  // its own when several were offered it). A refused certificate's fingerprint is written
  // without colons: a message box breaks no word, and the colon form is too wide for one.
  std::string Text;
};

TTestBox TestBoxFor(const TReportOutcome& outcome);
