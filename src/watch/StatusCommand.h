#pragma once

#include <cstddef>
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
// The rows are built once and kept between the pass that finds the column widths and the one
// that writes them, up to `kept_row_bytes`; the rows beyond it are built twice. 8 MB keeps about
// 150,000 rows; at 1,000,000 hosts the reading's own peak lies 23 MB above what is left in use
// when the rows are written, so the peak does not move.
constexpr size_t kKeptRowBytes = size_t{8} << 20;
void WriteStatus(const TFleet& fleet, bool colour, TTextOut& out,
                 size_t kept_row_bytes = kKeptRowBytes);
std::string FormatStatus(const TFleet& fleet, bool colour);

int RunStatus(const TWatchOptions& options, TRunContext& context);
