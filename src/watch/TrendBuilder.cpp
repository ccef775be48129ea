#include "watch/TrendBuilder.h"

#include <algorithm>
#include <cmath>

TTrendBuilder::TTrendBuilder(int64_t window_start_ms, int64_t window_end_ms, int slots)
    : start_ms_(window_start_ms),
      end_ms_(std::max(window_end_ms, window_start_ms + 1)),
      sums_(static_cast<size_t>(std::max(slots, 1)), 0.0),
      counts_(static_cast<size_t>(std::max(slots, 1)), 0) {}

bool TTrendBuilder::Add(const TReport& report, int64_t received_ms) {
  if (received_ms < start_ms_) return false;
  ++reports_;
  if (report.CpuLoad) {
    const int64_t at = std::min(received_ms, end_ms_ - 1) - start_ms_;
    const auto slot =
        static_cast<size_t>(at * static_cast<int64_t>(sums_.size()) / (end_ms_ - start_ms_));
    sums_[slot] += *report.CpuLoad;
    ++counts_[slot];
  }
  for (const TVolumeReading& volume : report.Volumes) {
    if (!volume.HasFreePercent) continue;
    const auto [entry, added] = volumes_.try_emplace(volume.Letter);
    TVolumeSpan& span = entry->second;
    span.Trend.Letter = volume.Letter;
    // Of reports that arrived at once, the first added is the newest (newest first).
    if (added || received_ms > span.NewestMs) {
      span.Trend.NewestPercent = volume.FreePercent;
      span.NewestMs = received_ms;
    }
    if (added || received_ms <= span.OldestMs) {
      span.Trend.OldestPercent = volume.FreePercent;
      span.OldestMs = received_ms;
    }
  }
  return true;
}

THostTrend TTrendBuilder::Finish() const {
  THostTrend trend;
  trend.Reports = reports_;
  for (size_t i = 0; i < sums_.size(); ++i) {
    trend.Cpu.push_back(counts_[i] > 0 ? sums_[i] / counts_[i] : std::nan(""));
  }
  for (const auto& entry : volumes_) trend.Volumes.push_back(entry.second.Trend);
  return trend;
}
