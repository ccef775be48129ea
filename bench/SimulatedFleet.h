#pragma once

// A fleet as ReadFleet leaves it in memory, for the benchmarks of the watch's text: hosts shaped
// as bench/watch_fleet writes them (both report forms, two volumes, a CPU load, a few alerts and
// silent hosts), and an output that only counts the bytes.
#include <cstdio>
#include <string>

#include "watch/Fleet.h"
#include "watch/OutputFile.h"

class TNullOut final : public TTextOut {
 public:
  void Write(std::string_view text) override { Bytes += text.size(); }
  size_t Bytes = 0;
};

inline TFleet SimulatedFleet(int hosts, bool memory) {
  TFleet fleet;
  fleet.Dir = "/var/log/vitalcaster";
  fleet.Hosts.resize(static_cast<size_t>(hosts));
  for (int i = 0; i < hosts; ++i) {
    THostStatus& host = fleet.Hosts[static_cast<size_t>(i)];
    char name[16];
    std::snprintf(name, sizeof name, "pc%05d", i);
    host.FileHost = name;
    host.HasReport = true;
    host.AgeMs = 1'000 + (i * 7919) % 59'000;
    host.ReceivedMs = 1'797'233'326'000 - host.AgeMs;
    host.State = i % 50 == 0 ? THostState::Silent : THostState::Ok;
    TReport& report = host.Latest;
    report.CpuLoad = (i * 37 % 10'000) / 100.0;
    if (i % 3 == 0) {
      report.Volumes = {{'C', true, 39, 93 + i % 100, 237}, {'D', true, 40, 744, 1862}};
    } else {
      report.Rfc5424 = true;
      report.TimeMs = 1'797'233'326'000;
      report.ReceivedMs = report.TimeMs + 40;
      report.Volumes = {{'C', false, (i * 13 % 10'000) / 100.0, 0, 0}, {'D', false, 40, 0, 0}};
    }
    if (i % 53 == 0) report.Alert = "Low disk space";
    if (memory) report.MemUsed = static_cast<float>(i % 100);
  }
  return fleet;
}
