#pragma once

#include <string_view>

#include "metrics/MemoryUsage.h"

// /proc/meminfo (proc(5)): MemTotal, MemAvailable, SwapTotal and SwapFree, given in kB, as
// bytes. False when MemTotal or MemAvailable is missing or not a number (kernels before 3.14
// have no MemAvailable); missing swap lines count as no swap.
bool ParseMemInfo(std::string_view text, TMemoryCounts& counts);
