#pragma once

#include "report/ReportCycle.h"
#include "system/EventLog.h"

// What a batch run says, by kind: each kind has its own event id in the event log, so that an
// administrator can filter on it. The exe's message table (app/BatchEvents.mc) gives every id
// the text "%1", the line itself. Ids are never reused for another kind.
struct TBatchEvent {
  unsigned Id = 0;
  TEventLevel Level = TEventLevel::Error;
  bool operator==(const TBatchEvent&) const = default;
};

inline constexpr TBatchEvent kSettingsNotLoadedEvent{1, TEventLevel::Error};
inline constexpr TBatchEvent kNotSentEvent{2, TEventLevel::Error};           // UDP, or no address
inline constexpr TBatchEvent kSettingsErrorEvent{3, TEventLevel::Error};     // a key in error
inline constexpr TBatchEvent kDeliveryFailedEvent{4, TEventLevel::Error};    // TCP or TLS
inline constexpr TBatchEvent kSentInsecureEvent{5, TEventLevel::Warning};    // TlsInsecure
inline constexpr TBatchEvent kSentToFailoverEvent{6, TEventLevel::Warning};  // not the first

// The kind of the batch line of `outcome` (for an outcome that has one).
TBatchEvent BatchEventFor(const TReportOutcome& outcome);
