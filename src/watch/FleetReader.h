#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "watch/Fleet.h"
#include "watch/PassOver.h"
#include "watch/ReportLine.h"
#include "watch/SkipCounts.h"
#include "watch/TrendBuilder.h"

// Reading the folder that the receiver configurations write: one file per host, HOST.log, and
// the predecessor that logrotate leaves beside it, HOST.log.1 (packaging/watch/ rotates so).

// A host's files in the folder: which of HOST.log and HOST.log.1 the listing saw.
struct THostFiles {
  std::string Host;
  bool Current = true;
  bool Rotated = true;
  int FolderFd = -1;  // the folder held open while it is read (ForEachHost), or -1
};

// The hosts in `dir`, sorted by name: every HOST.log, and HOST.log.1 whose HOST.log is missing
// (rotated, no report since). FIFOs, devices and sockets, also behind a symbolic link, are no
// host files: they are counted in `skipped.NotFiles` and never opened, since opening one can
// block for ever. False with `error` set when `dir` cannot be read.
bool ListHosts(const std::string& dir, std::vector<THostFiles>& hosts, TSkipCounts& skipped,
               std::string& error);

// Called with each report, newest first, and the time it arrived; returns whether to go on.
using TReportVisitor = std::function<bool(const TReport& report, int64_t received_ms)>;

// Reads a host's reports newest first: HOST.log from its end, then HOST.log.1, until `visit`
// returns false or both files are read. After the newest report, lines that `needs` rules
// out are passed over. Opening both before reading either makes a rotation
// during the run harmless: a file renamed while open is read once (same inode), never twice.
// A file that is no regular file when opened is not read (counted Unreadable).
//
// Arrival times are the receiver's clock, never the sender's ("time" is whatever the sender
// wrote; a BSD-form report even carries local time without a zone): a line's "received".
// A line filed by an earlier configuration has none; then the newest report arrived when the
// receiver last wrote the file (its modification time) when it is the file's last line, and
// any other report by its own "time" shifted by the newest report's difference, but never
// later than its file was last written. So neither a wrong clock nor a lie makes a host look
// fresh.
THostScan ScanHost(const std::string& dir, const THostFiles& files, TReportParser& parser,
                   TSkipCounts& skipped, const TReportVisitor& visit,
                   const TLineNeeds* needs = nullptr);

// Reads one host of `dir` for `ForEachHost`: ScanHost with what the command needs to visit.
using THostReader = std::function<THostScan(const std::string& dir, const THostFiles& files,
                                            TReportParser& parser, TSkipCounts& skipped)>;

// The bytes taken from host files by this process so far, read or copied from a mapping: what
// the commands cost the page cache.
uint64_t HostBytesRead();

// Reads the newest report of a host and nothing older.
THostScan ScanNewest(const std::string& dir, const THostFiles& files, TReportParser& parser,
                     TSkipCounts& skipped);

// Reads every host of `dir` with `read_host`, one at a time in name order, and hands each to
// `take` with its state by `rules` at `now_ms`; what was passed over goes to `skipped`. Only
// what `take` keeps stays in memory. `listed`, when given, learns the number of hosts first.
// False with `error` when `dir` cannot be read.
bool ForEachHost(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                 const THostReader& read_host,
                 const std::function<void(THostStatus&& host, const THostFiles& files)>& take,
                 TSkipCounts& skipped, std::string& error,
                 const std::function<void(size_t hosts)>& listed = {});

// The same over several receivers' folders, each listed once: every host in name order, read in
// each folder that has it (`files` holds its files per folder, null where a folder has none) and
// judged by its newest report in any of them; UNREADABLE when a file of it could not be read in
// any. Only the listings stay in memory besides what `take` keeps. False with `error` when one
// of the folders cannot be read.
bool ForEachHost(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
                 const THostReader& read_host,
                 const std::function<void(THostStatus&& host,
                                          const std::vector<const THostFiles*>& files)>& take,
                 TSkipCounts& skipped, std::string& error);

// "DIR, DIR": the folders as a fleet read from them names them (TFleet::Dir).
std::string FolderNames(const std::vector<std::string>& dirs);

// Reads the newest report of every host in `dir` into `fleet`, in the order of attention; hosts
// retired by the rules are only counted (fleet.Retired).
bool ReadFleet(const std::string& dir, int64_t now_ms, const TStateRules& rules, TFleet& fleet,
               std::string& error);

// The same over several receivers' folders (ForEachHost over them): a host is judged by its
// newest report in any of them, retired only when that is old enough. False with `error` when
// one of them cannot be read.
bool ReadFleet(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
               TFleet& fleet, std::string& error);

// The same, but OK hosts are only counted (fleet.Unlisted) and what their reports carry only
// flagged: for a command that names only the hosts in another state (check). Memory grows with
// those hosts only.
bool ReadHostsNotOk(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
                    TFleet& fleet, std::string& error);

// Which hosts a page lists, and the window it draws for each.
struct TListing {
  int64_t WindowStartMs = 0;  // the window ends now
  int Slots = 96;
  size_t Limit = 5000;  // hosts needing attention, the first in the order of attention
  bool All = false;     // every host (OK too), without a limit
};

// Reads every host of `dir` like ReadFleet, but keeps in `fleet.Hosts` only those `listing`
// lists, each with its window in `trends` (keyed by host); the others are counted in
// `fleet.Unlisted`. Memory grows with the listed hosts only.
bool ReadListedHosts(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                     const TListing& listing, TFleet& fleet,
                     std::map<std::string, THostTrend>& trends, std::string& error);

// The same over several receivers' folders: a host's state by its newest report in any of
// them, its window from its reports in all of them.
bool ReadListedHosts(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
                     const TListing& listing, TFleet& fleet,
                     std::map<std::string, THostTrend>& trends, std::string& error);
