#include "watch/TrendBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TTrendBuilder::TTrendBuilder(int64_t window_start_ms, int64_t window_end_ms, int slots)
    : start_ms_(window_start_ms),
      end_ms_(std::max(window_end_ms, window_start_ms + 1)),
      cpu_(static_cast<size_t>(std::max(slots, 1)), std::nan("")),
      point_ms_(cpu_.size(), 0),
      has_volumes_(cpu_.size(), false) {}

// A report that arrived after the window's end (a receiver's clock ahead) falls in its last slot.
int64_t TTrendBuilder::SlotOf(int64_t received_ms) const {
  return (std::min(received_ms, end_ms_ - 1) - start_ms_) * static_cast<int64_t>(cpu_.size()) /
         (end_ms_ - start_ms_);
}

bool TTrendBuilder::Add(const TReport& report, int64_t received_ms) {
  if (received_ms < start_ms_) return false;
  const int64_t span = end_ms_ - start_ms_;
  const auto slots = static_cast<int64_t>(cpu_.size());
  const int64_t slot = SlotOf(received_ms);
  double& point = cpu_[static_cast<size_t>(slot)];
  int64_t& point_ms = point_ms_[static_cast<size_t>(slot)];
  if (report.CpuLoad && (std::isnan(point) || received_ms > point_ms)) {
    point = *report.CpuLoad;
    point_ms = received_ms;
  }
  // The slot's first millisecond: the smallest time that falls in it. What follows in this
  // folder arrived no later, so nothing of it in the slot is newer than the point.
  skip_from_ms_.reset();
  if (!std::isnan(point) && point_ms >= received_ms) {
    skip_from_ms_ = start_ms_ + (slot * span + slots - 1) / slots;
  }
  for (const TVolumeReading& volume : report.Volumes) {
    if (!volume.HasFreePercent()) continue;
    has_volumes_[static_cast<size_t>(slot)] = true;
    const auto [entry, added] = volumes_.try_emplace(volume.Letter);
    TVolumeSpan& volume_span = entry->second;
    volume_span.Trend.Letter = volume.Letter;
    // Of reports that arrived at once, the first added is the newest (newest first).
    if (added || received_ms > volume_span.NewestMs) {
      volume_span.Trend.NewestPercent = volume.FreePercent;
      volume_span.NewestMs = received_ms;
    }
    if (added || received_ms <= volume_span.OldestMs) {
      volume_span.Trend.OldestPercent = volume.FreePercent;
      volume_span.OldestMs = received_ms;
    }
  }
  return true;
}

namespace {

// Whether `word` is in `line`, looked for by its byte at `key`, one seldom seen in a line: a
// search by its first byte would stop at every quote or common letter. The word's few bytes are
// compared in place: a call of memcmp costs more.
bool Contains(std::string_view line, std::string_view word, size_t key) {
  if (line.size() < word.size()) return false;
  const char* at = line.data() + key;
  const char* const end = line.data() + line.size() - word.size() + key + 1;
  while (at < end) {
    at = static_cast<const char*>(std::memchr(at, word[key], static_cast<size_t>(end - at)));
    if (at == nullptr) return false;
    const char* const start = at - key;
    size_t same = 0;
    while (same < word.size() && start[same] == word[same]) ++same;
    if (same == word.size()) return true;
    ++at;
  }
  return false;
}

}  // namespace

bool TTrendBuilder::AddsNothing(std::string_view line) const {
  if (Contains(line, "cpuLoad", 3) || Contains(line, "\\u", 1)) return false;
  const std::optional<int64_t> received_ms = PeekReceivedMs(line);
  if (!received_ms || *received_ms < start_ms_) return false;
  return !Contains(line, "drv_", 3) || has_volumes_[static_cast<size_t>(SlotOf(*received_ms))];
}

THostTrend TTrendBuilder::Finish() const {
  THostTrend trend;
  trend.Cpu = cpu_;
  for (const auto& entry : volumes_) trend.Volumes.push_back(entry.second.Trend);
  return trend;
}
