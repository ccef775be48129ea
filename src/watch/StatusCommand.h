#pragma once

#include <string>

#include "watch/OutputFile.h"
#include "watch/WatchOptions.h"

// `status`: one line per host, hosts needing attention first, with a heading and a closing
// line of counts; ANSI colours for the state when `colour` (a terminal), plain text otherwise.
// What a sender wrote shows as TerminalText: no control character reaches the terminal.
//
//   HOST   STATE     LAST     CLOCK   CPU      VOLUMES (free)       ALERT
//   pc42   SILENT    1h02m    +0s     12.35%   C 45.00% D 12.89%
//   pc07   LOW DISK  25s      -       3.10%    C 4/100 GB           Low disk space
//
// CLOCK: the sender's clock against the receiver's (RFC 5424 reports; "-" for the BSD form).
void WriteStatus(const TFleet& fleet, bool colour, TTextOut& out);
std::string FormatStatus(const TFleet& fleet, bool colour);

int RunStatus(const TWatchOptions& options, TRunContext& context);
