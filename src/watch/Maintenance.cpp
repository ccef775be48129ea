/*
 * Turns maintenance text into the entries that have not yet ended, then picks the one that covers
 * a host. Parsing cuts fields off the front of each line and stops at the first malformed one; the
 * lookup matches the kept patterns against the name. Time is compared only while parsing, so a
 * lookup is as current as the `now_ms` its list was parsed with.
 */
#include "watch/Maintenance.h"

#include "watch/ReportLine.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first field of `rest`, which then holds what follows it.
std::string_view NextField(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view field = rest.substr(0, end);
  rest = Trimmed(rest.substr(end));
  return field;
}

}  // namespace

bool HostPatternMatches(std::string_view pattern, std::string_view host) {
  // Greedy matching with one backtrack point: linear in practice, never exponential.
  size_t p = 0, h = 0, star = std::string_view::npos, resume = 0;
  while (h < host.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(host[h]))) {
      ++p, ++h;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = h;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lets that star take one more character and retries what follows
      // it. "*-db" against "a-b-db" fails at "b", goes back to the "-" of the pattern, and matches
      // from the second "-".
      p = star + 1;
      h = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ParseMaintenance(std::string_view text, int64_t now_ms, std::vector<TMaintenanceEntry>& active,
                      std::string& error) {
  active.clear();
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view rest = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (rest.empty() || rest.front() == '#') continue;
    const std::string line = "line " + std::to_string(number) + ": ";
    TMaintenanceEntry entry;
    entry.Pattern = NextField(rest);
    const std::string_view until = NextField(rest);
    if (until.empty()) {
      error = line + "no end time after '" + entry.Pattern + "' (HOST UNTIL [REASON])";
      return false;
    }
    const std::optional<int64_t> until_ms = ParseRfc3339Ms(until);
    if (!until_ms) {
      error = line + "'" + std::string(until) +
              "' is no end time (RFC 3339, such as 2027-01-05T18:00:00Z)";
      return false;
    }
    entry.UntilMs = *until_ms;
    // Whatever the two fields left is the reason, with the spaces inside it kept.
    entry.Reason = rest;
    // An entry that ends exactly at `now_ms` is already over.
    if (entry.UntilMs > now_ms) active.push_back(std::move(entry));
  }
  return true;
}

const TMaintenanceEntry* MaintenanceFor(const std::vector<TMaintenanceEntry>& active,
                                        std::string_view host) {
  const TMaintenanceEntry* found = nullptr;
  for (const TMaintenanceEntry& entry : active) {
    // Of equal ends the earlier line wins. The result points into `active`, so it holds only while
    // that vector is unchanged.
    if (HostPatternMatches(entry.Pattern, host) &&
        (found == nullptr || entry.UntilMs > found->UntilMs)) {
      found = &entry;
    }
  }
  return found;
}
