/*
 * Asks the Windows Service Control Manager for each named service's state and gives it as a report
 * word. ServiceStates opens one manager connection, QueryOne opens and queries each service
 * through it, and StateWord translates the status code. A service that fails to answer does not
 * stop the loop: its own word tells of it and the next name is asked.
 */
#include <windows.h>

#include "metrics/ServiceState.h"
#include "system/WideText.h"

namespace {

using TClock = std::chrono::steady_clock;

// Service handles are released with CloseServiceHandle, not CloseHandle. Copying is deleted
// because two owners would close the same handle twice; null, a failed open, is not closed.
class TServiceHandle {
 public:
  explicit TServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ~TServiceHandle() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  TServiceHandle(const TServiceHandle&) = delete;
  TServiceHandle& operator=(const TServiceHandle&) = delete;
  SC_HANDLE Get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

std::string StateWord(DWORD state) {
  switch (state) {
    case SERVICE_RUNNING:
      return kServiceRunning;
    case SERVICE_STOPPED:
      return kServiceStopped;
    case SERVICE_START_PENDING:
      return "starting";
    case SERVICE_STOP_PENDING:
      return "stopping";
    case SERVICE_PAUSED:
      return "paused";
    case SERVICE_PAUSE_PENDING:
      return "pausing";
    case SERVICE_CONTINUE_PENDING:
      return "resuming";
    default:
      return kServiceUnknown;
  }
}

std::string QueryOne(SC_HANDLE manager, const std::string& name) {
  const TServiceHandle service(
      OpenServiceW(manager, Utf8ToWide(name).c_str(), SERVICE_QUERY_STATUS));
  if (service.Get() == nullptr) {
    // GetLastError is read before any other API call can overwrite it. Only a nonexistent service
    // is "missing"; a refused open, for example, is "unknown".
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? kServiceMissing : kServiceUnknown;
  }
  SERVICE_STATUS status{};
  if (QueryServiceStatus(service.Get(), &status) == FALSE) return kServiceUnknown;
  return StateWord(status.dwCurrentState);
}

// The least access that answers: connect to the manager, query each service's status.
class TScmServiceManager final : public TServiceManager {
 public:
  std::vector<std::string> ServiceStates(const std::vector<std::string>& names,
                                         TClock::time_point deadline) override {
    // Filled beforehand, so an early return or a passed deadline still leaves one word per name.
    std::vector<std::string> states(names.size(), kServiceUnknown);
    const TServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (manager.Get() == nullptr) return states;
    // The deadline is checked between services only: a query already begun is not cut short.
    for (size_t i = 0; i < names.size() && TClock::now() < deadline; ++i) {
      states[i] = QueryOne(manager.Get(), names[i]);
    }
    return states;
  }
};

}  // namespace

std::unique_ptr<TServiceManager> MakeServiceManager() {
  return std::make_unique<TScmServiceManager>();
}
