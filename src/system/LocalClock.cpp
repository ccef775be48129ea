#include "system/LocalClock.h"

#include <chrono>

TClockReading LocalClockNow() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return LocalClockAt(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}
