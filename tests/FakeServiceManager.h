#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Gate.h"
#include "metrics/MemoryUsage.h"
#include "metrics/ServiceState.h"

// Memory counts as the test sets them; none: they cannot be read. Counts the reads.
class TFakeMemoryStatus final : public TMemoryStatus {
 public:
  std::optional<TMemoryCounts> Counts;
  int Reads = 0;

  std::optional<TMemoryCounts> ReadMemoryCounts() override {
    ++Reads;
    return Counts;
  }
};

// Service states by name; a name it does not hold is "missing". When Hold is set, a query waits
// at Gate (a manager that does not answer) before it answers.
class TFakeServiceManager final : public TServiceManager {
 public:
  std::map<std::string, std::string> States;
  bool Hold = false;
  TGate Gate;
  std::vector<std::vector<std::string>> Asked;  // the names of each query, read once it returned

  TFakeServiceManager() = default;
  TFakeServiceManager(const TFakeServiceManager&) = delete;
  TFakeServiceManager& operator=(const TFakeServiceManager&) = delete;
  ~TFakeServiceManager() override {
    Gate.Open();
    WaitForAbandonedCalls();
  }

  std::vector<std::string> ServiceStates(const std::vector<std::string>& names,
                                         std::chrono::steady_clock::time_point) override {
    if (Hold) Gate.Pass();
    std::vector<std::string> states;
    for (const std::string& name : names) {
      const auto it = States.find(name);
      states.push_back(it == States.end() ? kServiceMissing : it->second);
    }
    Asked.push_back(names);
    return states;
  }
};
