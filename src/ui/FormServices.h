#pragma once

#include "core/Settings.h"

// The rest of the program as the settings form sees it, so tests can run the form alone.
class TFormServices {
 public:
  virtual ~TFormServices() = default;
  virtual bool LoadSettings(TSettings& settings) = 0;
  virtual bool SaveSettings(TSettings settings) = 0;
  virtual void SendStatusReport(TSettings settings, bool interactive) = 0;
  virtual double GetTotalCpuUsage() = 0;
};

// The real settings store, report cycle and CPU load sampler.
TFormServices& SystemFormServices();
