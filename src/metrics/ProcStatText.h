#pragma once

#include <cstdint>
#include <string_view>

// Readers for the texts of Linux's /proc files (proc(5)). Pure functions, so tests hand in text.

// Times in clock ticks (sysconf(_SC_CLK_TCK)).
struct TTickPair {
  uint64_t Kernel = 0;
  uint64_t User = 0;
};

// /proc/<pid>/stat: utime (field 14) as User, stime (field 15) as Kernel. The fields are counted
// after the last ')', since the command name in field 2 may hold spaces and parentheses. False
// when the text is cut short or a field is not a number.
bool ParseProcessStat(std::string_view text, TTickPair& ticks);

// The first line of /proc/stat ("cpu  user nice system idle iowait irq softirq steal ..."):
// Kernel = system + idle + iowait + irq + softirq + steal, User = user + nice (guest time is
// already inside user and nice). Fields missing at the end of an older kernel's line count 0.
bool ParseSystemStat(std::string_view text, TTickPair& ticks);

// Clock ticks to 100 ns units.
uint64_t TicksToFileTime(uint64_t ticks, uint64_t ticks_per_second);
