#pragma once

#include <chrono>
#include <string_view>

#include "core/Settings.h"

// What the batch run needs, so its rules can be tested without the machine.
class BatchServices {
 public:
  virtual ~BatchServices() = default;
  virtual bool LoadSettings(TSettings& settings) = 0;
  virtual void SendStatusReport(const TSettings& settings) = 0;
  virtual void WriteLine(std::string_view line) = 0;
  // Time since the CPU sampler's start-up sample.
  virtual std::chrono::milliseconds SinceStartupSample() = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Loads the settings into `settings` and sends one report; "Could not load settings" when the
// file gives none. A CPU load covers at least one second, so the run waits for the rest of it
// after the start-up sample. The exit code is 0 whatever happened.
int RunBatch(TSettings& settings, BatchServices& services);

// The same with the machine's own services.
int RunBatch(TSettings& settings, std::chrono::steady_clock::time_point startup_sample);
