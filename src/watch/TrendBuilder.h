#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "watch/ReportLine.h"

// A host's reports over a window, folded into what the page draws.

// A volume over the window: its free share in the oldest and the newest report that had one.
struct TVolumeTrend {
  char Letter = 'C';
  double OldestPercent = 0;
  double NewestPercent = 0;
};

// What the page shows of one host's window.
struct THostTrend {
  std::vector<double> Cpu;  // mean load per time slot, oldest first; NaN: no load reported
  std::vector<TVolumeTrend> Volumes;  // by letter
  int64_t Reports = 0;
};

// Folds reports into a THostTrend: only the small per-slot sums are kept, so memory does not
// grow with the number of reports. Newest first (as ScanHost gives them) within a folder, but
// a host's reports from several receivers' folders come one folder after the other: the
// volumes' oldest and newest go by arrival, not by the order of Add.
class TTrendBuilder {
 public:
  TTrendBuilder(int64_t window_start_ms, int64_t window_end_ms, int slots);
  // False once `received_ms` lies before the window: older reports are not needed.
  bool Add(const TReport& report, int64_t received_ms);
  THostTrend Finish() const;

 private:
  int64_t start_ms_;
  int64_t end_ms_;
  std::vector<double> sums_;
  std::vector<int> counts_;
  struct TVolumeSpan {
    TVolumeTrend Trend;
    int64_t OldestMs = 0;
    int64_t NewestMs = 0;
  };
  std::map<char, TVolumeSpan> volumes_;
  int64_t reports_ = 0;
};
