#include <unistd.h>

#include <cstdlib>

#include "metrics/SdBus_linux.h"
#include "metrics/ServiceState.h"
#include "metrics/SystemdUnit_linux.h"

namespace {

constexpr char kSystemd[] = "org.freedesktop.systemd1";
constexpr char kUnitInterface[] = "org.freedesktop.systemd1.Unit";
constexpr char kUnitPrefix[] = "/org/freedesktop/systemd1/unit";
// systemd's own socket: root reaches the manager without a bus daemon, as systemctl does.
constexpr char kPrivateAddress[] = "unix:path=/run/systemd/private";

using TClock = std::chrono::steady_clock;

class TBus {
 public:
  explicit TBus(const TSdBus& api) : api_(api) {
    if (geteuid() == 0 && access("/run/systemd/private", F_OK) == 0 && api_.New(&bus_) >= 0) {
      if (api_.SetAddress(bus_, kPrivateAddress) >= 0 && api_.Start(bus_) >= 0) return;
      bus_ = api_.FlushCloseUnref(bus_);
    }
    if (api_.OpenSystem(&bus_) < 0) bus_ = nullptr;
  }
  ~TBus() {
    if (bus_ != nullptr) api_.FlushCloseUnref(bus_);
  }
  TBus(const TBus&) = delete;
  TBus& operator=(const TBus&) = delete;

  bool Open() const { return bus_ != nullptr; }

  // A property of the unit at `path` as text; empty when it does not come by `deadline`.
  std::string UnitProperty(const char* path, const char* name, TClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - TClock::now());
    if (left.count() <= 0) return {};
    api_.SetMethodCallTimeout(bus_, static_cast<uint64_t>(left.count()));
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, which is a C compound literal
    char* value = nullptr;
    const int result =
        api_.GetPropertyString(bus_, kSystemd, path, kUnitInterface, name, &error, &value);
    api_.ErrorFree(&error);
    std::string text = result >= 0 && value != nullptr ? value : "";
    free(value);  // NOLINT(cppcoreguidelines-no-malloc): sd-bus hands out malloc'ed text
    return text;
  }

 private:
  const TSdBus& api_;
  sd_bus* bus_ = nullptr;
};

class TSystemdServiceManager final : public TServiceManager {
 public:
  std::vector<std::string> ServiceStates(const std::vector<std::string>& names,
                                         TClock::time_point deadline) override {
    std::vector<std::string> states(names.size(), kServiceUnknown);
    std::string error;
    const TSdBus* api = LoadSdBus(error);
    if (api == nullptr) return states;
    TBus bus(*api);
    if (!bus.Open()) return states;
    for (size_t i = 0; i < names.size(); ++i) {
      char* path = nullptr;
      if (api->PathEncode(kUnitPrefix, SystemdUnitName(names[i]).c_str(), &path) < 0) continue;
      // Reading a unit's property loads it from disk first: a unit that is not loaded yet
      // answers too, and one that does not exist says "not-found".
      const std::string load = bus.UnitProperty(path, "LoadState", deadline);
      const std::string active =
          load.empty() ? "" : bus.UnitProperty(path, "ActiveState", deadline);
      free(path);  // NOLINT(cppcoreguidelines-no-malloc)
      if (!load.empty()) states[i] = SystemdServiceState(load, active);
    }
    return states;
  }
};

}  // namespace

std::unique_ptr<TServiceManager> MakeServiceManager() {
  return std::make_unique<TSystemdServiceManager>();
}
