#include "app/BatchEvents.h"

#include <algorithm>

TBatchEvent BatchEventFor(const TReportOutcome& outcome) {
  if (outcome.SentToFailover()) return kSentToFailoverEvent;
  if (outcome.Sent()) return kSentInsecureEvent;
  const std::vector<TServerAttempt>& attempts = outcome.Attempts;
  if (attempts.front().Outcome.Failure == TDeliveryFailure::Settings) return kSettingsErrorEvent;
  // A failure of TCP or TLS names its cause; UDP's only that nothing was sent.
  const bool named = std::any_of(attempts.begin(), attempts.end(), [](const TServerAttempt& a) {
    return !IsDatagramFailure(a.Outcome.Failure);
  });
  return named ? kDeliveryFailedEvent : kNotSentEvent;
}
