#include "core/Deadline.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace {

// Constant-initialized and trivially destroyed: threads still running while the process ends
// can count on it.
std::atomic<int> abandoned_running{0};

}  // namespace

int AbandonedCallsRunning() { return abandoned_running.load(); }

void deadline_detail::CountAbandoned(int change) { abandoned_running += change; }

// The one place that starts a thread. std::thread reports a failure to start one by throwing;
// this file is built with exceptions (CMakeLists.txt) so the failure becomes a value here.
bool deadline_detail::StartDetached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
