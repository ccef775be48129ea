#include "system/LocalClock.h"

#include <chrono>

namespace {

int64_t MillisecondsSinceEpoch() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

}  // namespace

TClockReading LocalClockNow() { return LocalClockAt(MillisecondsSinceEpoch()); }

TClockReading UtcClockNow() { return {MillisecondsToDateTime(MillisecondsSinceEpoch()), 0}; }
