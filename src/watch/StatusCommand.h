#pragma once

#include <string>

#include "watch/Fleet.h"

// `status`: one line per host, hosts needing attention first, with a heading and a closing
// line of counts; ANSI colours for the state when `colour` (a terminal), plain text otherwise.
//
//   HOST   STATE     LAST     CPU      VOLUMES (free)       ALERT
//   pc42   SILENT    1h02m    12.35%   C 45.00% D 12.89%
//   pc07   LOW DISK  25s      3.10%    C 4/100 GB           Low disk space
std::string FormatStatus(const TFleet& fleet, bool colour);
