#include "core/Deadline.h"

#include <atomic>

namespace {

// Constant-initialized and trivially destroyed: threads still running while the process ends
// can count on it.
std::atomic<int> abandoned_running{0};

}  // namespace

int AbandonedCallsRunning() { return abandoned_running.load(); }

void deadline_detail::CountAbandoned(int change) { abandoned_running += change; }
