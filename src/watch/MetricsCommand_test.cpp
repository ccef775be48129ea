#include "watch/MetricsCommand.h"

#include <gtest/gtest.h>

namespace {

TEST(MetricsCommand, TheNewestValuesAsGauges) {
  TFleet fleet;
  THostStatus pc01;
  pc01.Host = "PC01";
  pc01.State = THostState::Ok;
  pc01.HasReport = true;
  pc01.ReceivedMs = 1797233326123;
  pc01.Latest.CpuLoad = 12.35;
  pc01.Latest.Volumes = {{'C', false, 45, true, 0, 0},
                         {'D', true, 12.889, true, 120, 931},
                         {'E', true, 0, false, 0, 0}};
  THostStatus quiet;
  quiet.Host = "we\"ird\\";
  quiet.State = THostState::Silent;
  quiet.HasReport = true;
  quiet.ReceivedMs = 1797233000005;
  quiet.Latest.Alert = "Low disk space";
  fleet.Hosts = {quiet, pc01};
  fleet.Skipped.NotJson = 2;
  EXPECT_EQ(
      FormatMetrics(fleet),
      "# HELP vitalcaster_cpu_load_percent CPU load in the newest report, percent.\n"
      "# TYPE vitalcaster_cpu_load_percent gauge\n"
      "vitalcaster_cpu_load_percent{host=\"PC01\"} 12.35\n"
      "# HELP vitalcaster_low_disk_alert 1 when the newest report carried the low disk alert.\n"
      "# TYPE vitalcaster_low_disk_alert gauge\n"
      "vitalcaster_low_disk_alert{host=\"we\\\"ird\\\\\"} 1\n"
      "vitalcaster_low_disk_alert{host=\"PC01\"} 0\n"
      "# HELP vitalcaster_last_report_timestamp_seconds When the newest report arrived, Unix "
      "time.\n"
      "# TYPE vitalcaster_last_report_timestamp_seconds gauge\n"
      "vitalcaster_last_report_timestamp_seconds{host=\"we\\\"ird\\\\\"} 1797233000.005\n"
      "vitalcaster_last_report_timestamp_seconds{host=\"PC01\"} 1797233326.123\n"
      "# HELP vitalcaster_host_silent 1 when no report came for longer than --silent-after.\n"
      "# TYPE vitalcaster_host_silent gauge\n"
      "vitalcaster_host_silent{host=\"we\\\"ird\\\\\"} 1\n"
      "vitalcaster_host_silent{host=\"PC01\"} 0\n"
      "# HELP vitalcaster_volume_free_percent Free share of a volume in the newest report, "
      "percent.\n"
      "# TYPE vitalcaster_volume_free_percent gauge\n"
      "vitalcaster_volume_free_percent{host=\"PC01\",volume=\"C\"} 45.00\n"
      "vitalcaster_volume_free_percent{host=\"PC01\",volume=\"D\"} 12.89\n"
      "# HELP vitalcaster_volume_free_gigabytes Free whole GiB of a volume (reports in GB form).\n"
      "# TYPE vitalcaster_volume_free_gigabytes gauge\n"
      "vitalcaster_volume_free_gigabytes{host=\"PC01\",volume=\"D\"} 120\n"
      "vitalcaster_volume_free_gigabytes{host=\"PC01\",volume=\"E\"} 0\n"
      "# HELP vitalcaster_volume_total_gigabytes Size of a volume in whole GiB (reports in GB "
      "form).\n"
      "# TYPE vitalcaster_volume_total_gigabytes gauge\n"
      "vitalcaster_volume_total_gigabytes{host=\"PC01\",volume=\"D\"} 931\n"
      "vitalcaster_volume_total_gigabytes{host=\"PC01\",volume=\"E\"} 0\n"
      "# HELP vitalcaster_watch_hosts Hosts with a file in the receiver folder.\n"
      "# TYPE vitalcaster_watch_hosts gauge\n"
      "vitalcaster_watch_hosts 2\n"
      "# HELP vitalcaster_watch_skipped_lines Lines passed over while reading, by reason.\n"
      "# TYPE vitalcaster_watch_skipped_lines gauge\n"
      "vitalcaster_watch_skipped_lines{reason=\"not_json\"} 2\n"
      "vitalcaster_watch_skipped_lines{reason=\"not_a_report\"} 0\n"
      "vitalcaster_watch_skipped_lines{reason=\"bad_time\"} 0\n"
      "vitalcaster_watch_skipped_lines{reason=\"too_long\"} 0\n");
}

TEST(MetricsCommand, LabelEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\\b\"c\nd", "a\\\\b\\\"c\\nd"},
      {"b\xC3\xBCro-\xE2\x82\xAC", "b\xC3\xBCro-\xE2\x82\xAC"},    // valid UTF-8 stays
      {"b\xFCro", "b\xEF\xBF\xBDro"},                              // Latin-1
      {"pc\xC3", "pc\xEF\xBF\xBD"},                                // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong "/"
      {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a surrogate
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeLabelValue(text), escaped) << text;
}

}  // namespace
