#pragma once

#include <cstdint>
#include <string>

// What the reader passed over, by reason. Whole lines: NotJson, NotOurs, BadTime, TooLong;
// values left out of a report that was read: BadValues; Incomplete: files whose last line was
// still being written (read next time); Unreadable: host files that could not be opened or
// read; NotFiles: FIFOs, devices and sockets in the folder (also behind a link), never opened.
struct TSkipCounts {
  int64_t NotJson = 0;
  int64_t NotOurs = 0;
  int64_t BadTime = 0;
  int64_t TooLong = 0;
  int64_t BadValues = 0;
  int64_t Incomplete = 0;
  int64_t Unreadable = 0;
  int64_t NotFiles = 0;

  int64_t SkippedLines() const { return NotJson + NotOurs + BadTime + TooLong; }
  void Add(const TSkipCounts& other);
};

// "no lines skipped", or "skipped 3 lines (2 not JSON, 1 not a report); 1 value unreadable"
std::string SkipSummary(const TSkipCounts& skipped);
