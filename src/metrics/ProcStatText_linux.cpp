#include <charconv>

#include "metrics/ProcStatText.h"

namespace {

// Reads the space-separated decimal number at the front of text and moves past it.
bool NextNumber(std::string_view& text, uint64_t& value) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || (end != text.data() + text.size() && *end != ' ' && *end != '\n')) {
    return false;
  }
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

// Moves past count fields of any kind, each with its one leading space (the kernel writes
// /proc/<pid>/stat with single spaces; this runs for every process in every sample).
bool SkipFields(std::string_view& text, int count) {
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == ' ' && count-- == 0) break;
  }
  text.remove_prefix(i);
  return count < 0;
}

}  // namespace

bool ParseProcessStat(std::string_view text, TTickPair& ticks) {
  size_t close = text.size();
  while (close > 0 && text[close - 1] != ')') --close;
  if (close == 0) return false;
  text.remove_prefix(close);
  // Fields 3 (state) to 13 (cmajflt) come first.
  if (!SkipFields(text, 11)) return false;
  return NextNumber(text, ticks.User) && NextNumber(text, ticks.Kernel);
}

bool ParseSystemStat(std::string_view text, TTickPair& ticks) {
  text = text.substr(0, text.find('\n'));
  if (!text.starts_with("cpu ")) return false;
  text.remove_prefix(4);
  enum { kUser, kNice, kSystem, kIdle, kIowait, kIrq, kSoftirq, kSteal, kCount };
  uint64_t values[kCount] = {};
  for (int i = 0; i < kCount; ++i) {
    if (text.find_first_not_of(' ') == std::string_view::npos && i > kIdle) break;
    if (!NextNumber(text, values[i])) return false;
  }
  ticks.User = values[kUser] + values[kNice];
  ticks.Kernel = values[kSystem] + values[kIdle] + values[kIowait] + values[kIrq] +
                 values[kSoftirq] + values[kSteal];
  return true;
}

uint64_t TicksToFileTime(uint64_t ticks, uint64_t ticks_per_second) {
  constexpr uint64_t kUnitsPerSecond = 10'000'000;
  if (ticks_per_second == 0) return 0;
  // The usual case (100 ticks a second) needs no division.
  if (kUnitsPerSecond % ticks_per_second == 0) return ticks * (kUnitsPerSecond / ticks_per_second);
  // Whole seconds first, so large counts do not overflow.
  return ticks / ticks_per_second * kUnitsPerSecond +
         ticks % ticks_per_second * kUnitsPerSecond / ticks_per_second;
}
