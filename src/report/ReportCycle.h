#pragma once

#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/VolumeUsage.h"
#include "system/LocalClock.h"

// What one report needs from the rest of the program, so the cycle's order and announcement
// rules can be tested without the machine.
class ReportServices {
 public:
  virtual ~ReportServices() = default;
  virtual double CpuLoad() = 0;
  virtual TVolumeTable SurveyVolumes() = 0;
  virtual TClockReading ReadClock() = 0;
  virtual std::string ComputerName() = 0;
  // Sends the datagram's bytes; returns an error text, empty on success.
  virtual std::string Send(const TSettings& settings, std::string_view datagram) = 0;
  virtual void ShowBox(std::string_view text, std::string_view caption) = 0;
  virtual void WriteLine(std::string_view line) = 0;
};

// Takes the measurements the settings ask for (CPU load first: every sample advances the
// sampler), composes and sends one report, and announces the outcome: a message box when
// `interactive` is set; otherwise only a failure, as one line on standard output.
void SendStatusReport(const TSettings& settings, bool interactive, ReportServices& services);

// The same with the machine's own services.
void SendStatusReport(TSettings settings, bool interactive);
