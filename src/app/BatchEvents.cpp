#include "app/BatchEvents.h"

TBatchEvent BatchEventFor(const TReportOutcome& outcome) {
  if (outcome.Sent()) return kSentInsecureEvent;
  if (outcome.SettingsError) return kSettingsErrorEvent;
  return outcome.Named ? kDeliveryFailedEvent : kNotSentEvent;
}
