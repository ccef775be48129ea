#include "watch/SkipCounts.h"

#include <string_view>

namespace {

// "1 line" / "2 lines"
std::string Count(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

void TSkipCounts::Add(const TSkipCounts& other) {
  NotJson += other.NotJson;
  NotOurs += other.NotOurs;
  BadTime += other.BadTime;
  TooLong += other.TooLong;
  BadValues += other.BadValues;
  Incomplete += other.Incomplete;
  Unreadable += other.Unreadable;
  NotFiles += other.NotFiles;
}

std::string SkipSummary(const TSkipCounts& s) {
  std::string text;
  if (s.SkippedLines() == 0) {
    text = "no lines skipped";
  } else {
    std::string reasons;
    const auto reason = [&reasons](int64_t n, std::string_view what) {
      if (n == 0) return;
      if (!reasons.empty()) reasons += ", ";
      reasons += std::to_string(n) + " " + std::string(what);
    };
    reason(s.NotJson, "not JSON");
    reason(s.NotOurs, "not a report");
    reason(s.BadTime, "bad time");
    reason(s.TooLong, "too long");
    text = "skipped " + Count(s.SkippedLines(), "line", "lines") + " (" + reasons + ")";
  }
  if (s.BadValues > 0) text += "; " + Count(s.BadValues, "value", "values") + " unreadable";
  if (s.Incomplete > 0) {
    text += "; " + Count(s.Incomplete, "line", "lines") + " still being written";
  }
  if (s.Unreadable > 0) text += "; " + Count(s.Unreadable, "file", "files") + " unreadable";
  if (s.NotFiles > 0) {
    text += "; " + Count(s.NotFiles, "FIFO, device or socket", "FIFOs, devices or sockets") +
            " passed over";
  }
  return text;
}
