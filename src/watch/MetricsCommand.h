#pragma once

#include <string>

#include "watch/Fleet.h"
#include "watch/OutputFile.h"
#include "watch/WatchOptions.h"

// `metrics`: the fleet's newest values in the Prometheus text exposition format (version
// 0.0.4), for node_exporter's textfile collector; names in base units (`promtool check
// metrics` is clean). Gauges, one family at a time:
//   vitalcaster_cpu_load_percent{host}              the newest report's CPU load
//   vitalcaster_volume_free_percent{host,volume}    free share (GB form: free/total*100)
//   vitalcaster_volume_free_bytes{host,volume}      GB form only: the whole GiB reported, in
//   vitalcaster_volume_size_bytes{host,volume}      bytes
//   vitalcaster_low_disk_alert{host}                1 when the newest report carried the alert
//   vitalcaster_last_report_timestamp_seconds{host} when it arrived (Unix time, receiver's clock)
//   vitalcaster_clock_offset_seconds{host}          sender's clock minus receiver's (RFC 5424)
//   vitalcaster_host_silent{host}                   1 when SILENT by the rules used
//   vitalcaster_host_unverified{host}               1 when UNVERIFIED
//   vitalcaster_host_state{host,state}              1, with the host's state as a label
//   vitalcaster_watch_hosts, vitalcaster_watch_skipped_lines{reason},
//   vitalcaster_watch_skipped_files{reason}
// A value the newest report did not carry has no sample. Host names are LabelValue: every
// distinct host is a distinct label.
void WriteMetrics(const TFleet& fleet, TTextOut& out);
std::string FormatMetrics(const TFleet& fleet);

int RunMetrics(const TWatchOptions& options, TRunContext& context);
