#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "metrics/ProcessTimes.h"

struct TFakeProcess {
  uint64_t Kernel = 0;
  uint64_t User = 0;
  bool CanOpen = true;
  bool TimesFail = false;
};

// A process table whose clocks the test moves by hand. Counts open handles so that a leak shows.
class TFakeProcessTimes final : public TProcessTimes {
 public:
  std::map<uint32_t, TFakeProcess> Processes;
  uint64_t SystemKernel = 0;
  uint64_t SystemUser = 0;
  bool SnapshotFails = false;
  bool SystemTimesFail = false;
  int OpenHandles = 0;
  std::vector<uint32_t> OpenOrder;
  std::vector<std::string>* Events = nullptr;  // "processes" for each list taken, when set

  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    if (Events != nullptr) Events->push_back("processes");
    ids.clear();
    if (SnapshotFails) return false;
    // Descending, so that the sampler's own ordering shows.
    for (auto it = Processes.rbegin(); it != Processes.rend(); ++it) ids.push_back(it->first);
    return true;
  }

  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override {
    OpenOrder.push_back(id);
    auto it = Processes.find(id);
    if (it == Processes.end() || !it->second.CanOpen) return nullptr;
    return std::make_unique<TProcess>(*this, it->second);
  }

  bool GetSystemTimes(TSystemTimesRec& times) override {
    if (SystemTimesFail) return false;
    times = {FileTimeFromCount(SystemKernel), FileTimeFromCount(SystemUser)};
    return true;
  }

 private:
  class TProcess final : public TOpenedProcess {
   public:
    TProcess(TFakeProcessTimes& owner, const TFakeProcess& process)
        : Owner(owner), Process(process) {
      ++Owner.OpenHandles;
    }
    ~TProcess() override { --Owner.OpenHandles; }
    bool GetProcessTimes(TProcessTimesRec& times) override {
      if (Process.TimesFail) return false;
      times = {FileTimeFromCount(Process.Kernel), FileTimeFromCount(Process.User)};
      return true;
    }

   private:
    TFakeProcessTimes& Owner;
    const TFakeProcess& Process;
  };
};
