#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Deadline.h"
#include "core/WaitLimits.h"

// Holds up every call that passes it until the test opens it: a query that the machine leaves
// unanswered. A held call gives up after a safety limit, so that a fault shows as failed checks,
// not as a test that never ends.
class TGate {
 public:
  static constexpr std::chrono::seconds kSafetyLimit{30};

  // Waits until the gate is open; false when the safety limit ran out first.
  bool Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++held_;
    const bool opened = opened_.wait_for(lock, kSafetyLimit, [this] { return open_; });
    --held_;
    return opened;
  }

  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

  // How many calls it holds now.
  int Held() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int held_ = 0;
};

// The deadline `limit` from now.
inline std::chrono::steady_clock::time_point DeadlineIn(std::chrono::milliseconds limit) {
  return std::chrono::steady_clock::now() + limit;
}

// Waits until no call abandoned at its deadline is running any more (at most the safety limit);
// false when one still runs.
inline bool WaitForAbandonedCalls() {
  const auto end = std::chrono::steady_clock::now() + TGate::kSafetyLimit;
  while (AbandonedCallsRunning() > 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
