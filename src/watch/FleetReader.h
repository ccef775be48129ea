#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "watch/ReportLine.h"

// Reading the folder that the receiver configurations write: one file per host, HOST.log, and
// the predecessor that logrotate leaves beside it, HOST.log.1 (packaging/watch/ rotates so).

// What the reader passed over, by reason. Whole lines: NotJson, NotOurs, BadTime, TooLong;
// values left out of a report that was read: BadValues; Incomplete: files whose last line was
// still being written (read next time); Unreadable: host files that could not be opened.
struct TSkipCounts {
  int64_t NotJson = 0;
  int64_t NotOurs = 0;
  int64_t BadTime = 0;
  int64_t TooLong = 0;
  int64_t BadValues = 0;
  int64_t Incomplete = 0;
  int64_t Unreadable = 0;

  int64_t SkippedLines() const { return NotJson + NotOurs + BadTime + TooLong; }
  void Add(const TSkipCounts& other);
};

// The host names in `dir`: every regular file HOST.log, and HOST.log.1 whose HOST.log is
// missing (rotated, no report since); sorted. False with `error` set when `dir` cannot be read.
bool ListHosts(const std::string& dir, std::vector<std::string>& hosts, std::string& error);

struct THostScan {
  bool HasReport = false;
  TReport Latest;          // the newest report
  int64_t ReceivedMs = 0;  // when it arrived (see ScanHost)
};

// Called with each report, newest first, and the time it arrived; returns whether to go on.
using TReportVisitor = std::function<bool(const TReport& report, int64_t received_ms)>;

// Reads `host`'s reports newest first: HOST.log from its end, then HOST.log.1, until `visit`
// returns false or both files are read. Opening both before reading either makes a rotation
// during the run harmless: a file renamed while open is read once (same inode), never twice.
//
// Arrival times: the newest report arrived when the receiver last wrote its file (the file's
// modification time) when it is the file's last line; its own "time" is the sender's clock, and
// a BSD-form report carries local time without a zone. Every older report is placed by its
// own "time" shifted by the same difference, so a sender's clock or zone never makes a host
// look silent or fresh.
THostScan ScanHost(const std::string& dir, const std::string& host, TReportParser& parser,
                   TSkipCounts& skipped, const TReportVisitor& visit);
