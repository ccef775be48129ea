#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "watch/PassOver.h"
#include "watch/ReportLine.h"

// A host's reports over a window, folded into what the page draws.

// A volume over the window: its free share in the oldest and the newest report read that had one.
// A slot's volumes are those of the first report read in it that has any (its newest, or its
// point's): the older reports in it are not parsed for them.
struct TVolumeTrend {
  char Letter = 'C';
  double OldestPercent = 0;
  double NewestPercent = 0;
};

// What the page shows of one host's window.
struct THostTrend {
  // Per time slot, oldest first: the CPU load of the last report in the slot that carried one;
  // NaN: no load reported in the slot.
  std::vector<double> Cpu;
  std::vector<TVolumeTrend> Volumes;  // by letter
};

// Folds reports, newest first (as ScanHost gives them), into a THostTrend. A slot is drawn by
// its newest report with a load, so once a slot has its point the older reports in it add
// nothing: SkipFromMs tells the reader which lines it may pass over without parsing them. So is
// a line that names no load, and no volume unless its slot has none yet (AddsNothing): a host
// that sends no load would otherwise have every line of its window parsed.
// A host's reports from several receivers' folders come one folder after the other, each newest
// first: a slot's point and a volume's oldest and newest go by arrival, not by the order of Add.
class TTrendBuilder final : public TLineNeeds {
 public:
  TTrendBuilder(int64_t window_start_ms, int64_t window_end_ms, int slots);
  // False once `received_ms` lies before the window: older reports are not needed.
  bool Add(const TReport& report, int64_t received_ms);
  // Reports received at or after this time add no point: the start of the slot of the report
  // added last, once that slot has its point.
  std::optional<int64_t> SkipFromMs() const override { return skip_from_ms_; }
  // A line whose text has no "cpuLoad" (nor an escape, which could spell it in a key) gives no
  // point; nor volumes when it has no "drv_" or its slot has them already. It is parsed all the
  // same when it arrived before the window, or says not when: its parse ends the reading.
  bool AddsNothing(std::string_view line) const override;
  THostTrend Finish() const;

 private:
  int64_t start_ms_;
  int64_t end_ms_;
  std::vector<double> cpu_;        // NaN until the slot has its point
  std::vector<int64_t> point_ms_;  // when the report of the slot's point arrived
  std::vector<bool> has_volumes_;  // a report with volumes was added in the slot
  struct TVolumeSpan {
    TVolumeTrend Trend;
    int64_t OldestMs = 0;
    int64_t NewestMs = 0;
  };
  std::map<char, TVolumeSpan> volumes_;
  std::optional<int64_t> skip_from_ms_;

  int64_t SlotOf(int64_t received_ms) const;
};
