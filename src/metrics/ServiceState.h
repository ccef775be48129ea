#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a report says of one watched service: its name as the settings give it, and one word.
inline constexpr const char* kServiceRunning = "running";
inline constexpr const char* kServiceStopped = "stopped";
inline constexpr const char* kServiceMissing = "missing";  // the manager knows no such service
inline constexpr const char* kServiceUnknown = "unknown";  // no answer in time, or refused

struct TServiceState {
  std::string Name;
  std::string State;  // one of the words above, or another state the manager names

  bool operator==(const TServiceState&) const = default;
};

// At most this many names are watched; the rest of the list is ignored.
inline constexpr size_t kMaxWatchedServices = 16;

// The names of the WatchServices text: split at commas, each trimmed of spaces, empty ones and
// repeats dropped, the first kMaxWatchedServices kept.
std::vector<std::string> WatchedServiceNames(std::string_view setting);

// The platform's service manager (Linux: systemd over its bus; Windows: the Service Control
// Manager). One call asks for every name and gives one state word per name, in order; a name
// asked after `deadline` has passed, or one the manager does not answer for, is "unknown".
class TServiceManager {
 public:
  virtual ~TServiceManager() = default;
  virtual std::vector<std::string> ServiceStates(
      const std::vector<std::string>& names, std::chrono::steady_clock::time_point deadline) = 0;
};

// The manager, which loads nothing until it is first asked.
std::unique_ptr<TServiceManager> MakeServiceManager();

// Every watched service's state. The manager is asked on a thread of its own, so a manager
// that does not answer by `deadline` costs the report no more: each of its services is then
// "unknown". The manager must outlive an abandoned call (KeepWhileAbandonedCallsRun).
std::vector<TServiceState> SurveyServices(TServiceManager& manager, std::string_view setting,
                                          std::chrono::steady_clock::time_point deadline);
