#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The maintenance file that the administrator edits (default /etc/vitalcaster-watch/
// maintenance): hosts in planned silence, each until a time, with a reason. One entry a line:
//
//   # HOST        UNTIL (RFC 3339)         REASON
//   pc042         2027-01-05T18:00:00Z     disk replaced, back Monday
//   lab-*         2027-01-10T08:00:00+01:00 lab move
//
// HOST is a host name or a pattern ("*" any run of characters, "?" one), ignoring ASCII case.
// Blank lines and lines starting with "#" are comments; an entry whose end has passed is over
// (and stays harmless in the file). The file and the report files alone decide: the watch
// keeps no state of its own.

struct TMaintenanceEntry {
  std::string Pattern;
  int64_t UntilMs = 0;  // Unix time in ms
  std::string Reason;   // may be empty
};

// Whether `host` matches `pattern` ("*", "?", ASCII case ignored).
bool HostPatternMatches(std::string_view pattern, std::string_view host);

// The entries of `text` still running at `now_ms`. False with `error` ("line 3: ...") on the
// first malformed line: no end time, or an end that is no RFC 3339 timestamp.
bool ParseMaintenance(std::string_view text, int64_t now_ms, std::vector<TMaintenanceEntry>& active,
                      std::string& error);

// Of `active`, the entry for `host` that ends last; null when none matches.
const TMaintenanceEntry* MaintenanceFor(const std::vector<TMaintenanceEntry>& active,
                                        std::string_view host);

constexpr std::string_view kDefaultMaintenanceFile = "/etc/vitalcaster-watch/maintenance";

// Reads and parses the file at `path` (a regular file, 1 MiB at most, opened without
// blocking). A missing file is no maintenance unless `required` (the path was given); then,
// and for any other failure, false with `error` naming the file.
bool ReadMaintenanceFile(const std::string& path, bool required, int64_t now_ms,
                         std::vector<TMaintenanceEntry>& active, std::string& error);
