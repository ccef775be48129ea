#pragma once

#include <string>

#include "watch/Fleet.h"

// `metrics`: the fleet's newest values in the Prometheus text exposition format (version
// 0.0.4), for node_exporter's textfile collector. Gauges, one family at a time:
//   vitalcaster_cpu_load_percent{host}              the newest report's CPU load
//   vitalcaster_volume_free_percent{host,volume}    free share (GB form: free/total*100)
//   vitalcaster_volume_free_gigabytes{host,volume}  GB form only: whole GiB free and in all
//   vitalcaster_volume_total_gigabytes{host,volume}
//   vitalcaster_low_disk_alert{host}                1 when the newest report carried the alert
//   vitalcaster_last_report_timestamp_seconds{host} when it arrived (Unix time)
//   vitalcaster_host_silent{host}                   1 when SILENT by the rules used
//   vitalcaster_watch_hosts, vitalcaster_watch_skipped_lines{reason}
// A value the newest report did not carry has no sample.
std::string FormatMetrics(const TFleet& fleet);

// A label value with \, " and line feed escaped as the exposition format requires, and each
// byte that is not part of valid UTF-8 (a sender's Latin-1 host name) as U+FFFD: a collector
// refuses the whole file for one such label.
std::string EscapeLabelValue(const std::string& text);
