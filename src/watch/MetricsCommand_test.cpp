#include "watch/MetricsCommand.h"

#include <gtest/gtest.h>

#include <vector>

#include "watch/SafeText.h"

namespace {

// The state set of one host: every state, 1 for `current` only.
std::string StateSet(const std::string& label, const std::string& current) {
  std::string lines;
  for (const char* state : {"unverified", "silent", "unreadable", "low_disk", "service_down",
                            "clock_skew", "cpu_high", "mem_high", "maintenance", "ok"}) {
    lines += "vitalcaster_host_state{host=\"" + label + "\",state=\"" + state + "\"} " +
             (state == current ? "1" : "0") + "\n";
  }
  return lines;
}

TEST(MetricsCommand, TheNewestValuesAsGauges) {
  TFleet fleet;
  THostStatus pc01;
  pc01.FileHost = "PC01";
  pc01.State = THostState::Ok;
  pc01.HasReport = true;
  pc01.ReceivedMs = 1797233326123;
  pc01.Latest.ReceivedMs = 1797233326123;
  pc01.Latest.TimeMs = 1797233326123 - 1'500;  // the sender's clock is 1.5 s behind
  pc01.Latest.Rfc5424 = true;
  pc01.Latest.CpuLoad = 12.35;
  pc01.Latest.Volumes = {
      {'C', false, 45, 0, 0}, {'D', true, 12.889, 120, 931}, {'E', true, 0, 0, 0}};
  THostStatus quiet;
  quiet.FileHost = "we\"ird\\";
  quiet.State = THostState::Silent;
  quiet.HasReport = true;
  quiet.ReceivedMs = 1797233000005;
  quiet.Latest.Alert = "Low disk space";
  THostStatus forged;
  forged.FileHost = "pc03";
  forged.State = THostState::Unverified;
  forged.HasReport = true;
  forged.ReceivedMs = 1797233326000;
  fleet.Hosts = {forged, quiet, pc01};
  fleet.Unlisted.Add(THostState::Ok);  // hosts only counted count too
  fleet.Skipped.NotJson = 2;
  fleet.Skipped.NotFiles = 1;
  EXPECT_EQ(
      FormatMetrics(fleet),
      "# HELP vitalcaster_cpu_load_percent CPU load in the newest report, percent.\n"
      "# TYPE vitalcaster_cpu_load_percent gauge\n"
      "vitalcaster_cpu_load_percent{host=\"PC01\"} 12.35\n"
      "# HELP vitalcaster_low_disk_alert 1 when the newest report carried the low disk alert.\n"
      "# TYPE vitalcaster_low_disk_alert gauge\n"
      "vitalcaster_low_disk_alert{host=\"pc03\"} 0\n"
      "vitalcaster_low_disk_alert{host=\"we\\\"ird\\\\\\\\\"} 1\n"
      "vitalcaster_low_disk_alert{host=\"PC01\"} 0\n"
      "# HELP vitalcaster_last_report_timestamp_seconds When the newest report arrived by the "
      "receiver's clock, Unix time.\n"
      "# TYPE vitalcaster_last_report_timestamp_seconds gauge\n"
      "vitalcaster_last_report_timestamp_seconds{host=\"pc03\"} 1797233326.000\n"
      "vitalcaster_last_report_timestamp_seconds{host=\"we\\\"ird\\\\\\\\\"} 1797233000.005\n"
      "vitalcaster_last_report_timestamp_seconds{host=\"PC01\"} 1797233326.123\n"
      "# HELP vitalcaster_clock_offset_seconds The sender's clock minus the receiver's for the "
      "newest report (RFC 5424 form).\n"
      "# TYPE vitalcaster_clock_offset_seconds gauge\n"
      "vitalcaster_clock_offset_seconds{host=\"PC01\"} -1.500\n"
      "# HELP vitalcaster_host_silent 1 when no report came for longer than --silent-after.\n"
      "# TYPE vitalcaster_host_silent gauge\n"
      "vitalcaster_host_silent{host=\"pc03\"} 0\n"
      "vitalcaster_host_silent{host=\"we\\\"ird\\\\\\\\\"} 1\n"
      "vitalcaster_host_silent{host=\"PC01\"} 0\n"
      "# HELP vitalcaster_maintenance_end_timestamp_seconds When the maintenance entry of a "
      "host in MAINTENANCE ends, Unix time.\n"
      "# TYPE vitalcaster_maintenance_end_timestamp_seconds gauge\n"
      "# HELP vitalcaster_host_unverified 1 when the newest report came with a client "
      "certificate that names another host.\n"
      "# TYPE vitalcaster_host_unverified gauge\n"
      "vitalcaster_host_unverified{host=\"pc03\"} 1\n"
      "vitalcaster_host_unverified{host=\"we\\\"ird\\\\\\\\\"} 0\n"
      "vitalcaster_host_unverified{host=\"PC01\"} 0\n"
      "# HELP vitalcaster_host_state 1 for the state the host is in, 0 for the others.\n"
      "# TYPE vitalcaster_host_state gauge\n" +
          StateSet("pc03", "unverified") + StateSet("we\\\"ird\\\\\\\\", "silent") +
          StateSet("PC01", "ok") +
          "# HELP vitalcaster_volume_free_percent Free share of a volume in the newest report, "
          "percent.\n"
          "# TYPE vitalcaster_volume_free_percent gauge\n"
          "vitalcaster_volume_free_percent{host=\"PC01\",volume=\"C\"} 45.00\n"
          "vitalcaster_volume_free_percent{host=\"PC01\",volume=\"D\"} 12.89\n"
          "# HELP vitalcaster_volume_free_bytes Free space of a volume as whole GiB reported "
          "(reports in GB form), bytes.\n"
          "# TYPE vitalcaster_volume_free_bytes gauge\n"
          "vitalcaster_volume_free_bytes{host=\"PC01\",volume=\"D\"} 128849018880\n"
          "vitalcaster_volume_free_bytes{host=\"PC01\",volume=\"E\"} 0\n"
          "# HELP vitalcaster_volume_size_bytes Size of a volume as whole GiB reported (reports in "
          "GB form), bytes.\n"
          "# TYPE vitalcaster_volume_size_bytes gauge\n"
          "vitalcaster_volume_size_bytes{host=\"PC01\",volume=\"D\"} 999653638144\n"
          "vitalcaster_volume_size_bytes{host=\"PC01\",volume=\"E\"} 0\n"
          "# HELP vitalcaster_watch_hosts Hosts with a file in the receiver folder.\n"
          "# TYPE vitalcaster_watch_hosts gauge\n"
          "vitalcaster_watch_hosts 4\n"
          "# HELP vitalcaster_watch_retired_hosts Hosts silent past --retire-after: counted here, "
          "in "
          "no other metric.\n"
          "# TYPE vitalcaster_watch_retired_hosts gauge\n"
          "vitalcaster_watch_retired_hosts 0\n"
          "# HELP vitalcaster_watch_skipped_lines Lines passed over while reading, by reason.\n"
          "# TYPE vitalcaster_watch_skipped_lines gauge\n"
          "vitalcaster_watch_skipped_lines{reason=\"not_json\"} 2\n"
          "vitalcaster_watch_skipped_lines{reason=\"not_a_report\"} 0\n"
          "vitalcaster_watch_skipped_lines{reason=\"bad_time\"} 0\n"
          "vitalcaster_watch_skipped_lines{reason=\"too_long\"} 0\n"
          "# HELP vitalcaster_watch_skipped_files Folder entries passed over: unreadable host "
          "files, FIFOs, devices and sockets.\n"
          "# TYPE vitalcaster_watch_skipped_files gauge\n"
          "vitalcaster_watch_skipped_files{reason=\"unreadable\"} 0\n"
          "vitalcaster_watch_skipped_files{reason=\"not_a_file\"} 1\n");
}

// Host names that differ only in bytes that are not UTF-8 stay two series: node_exporter
// drops the second of two equal label sets ("collected before").
TEST(MetricsCommand, EveryHostItsOwnLabel) {
  TFleet fleet;
  for (const char* name : {"inv\xFF", "inv\xFE", "inv\xEF\xBF\xBD", "b\xC3\xBCro"}) {
    THostStatus host;
    host.FileHost = name;
    host.State = THostState::Silent;
    fleet.Hosts.push_back(host);
  }
  const std::string text = FormatMetrics(fleet);
  for (const char* label : {"{host=\"inv\\\\xff\"} 1\n", "{host=\"inv\\\\xfe\"} 1\n",
                            "{host=\"inv\xEF\xBF\xBD\"} 1\n", "{host=\"b\xC3\xBCro\"} 1\n"}) {
    EXPECT_NE(text.find("vitalcaster_host_silent" + std::string(label)), std::string::npos)
        << label;
  }
}

// Memory as percentage gauges; each watched service in the StateSet shape, its name escaped.
TEST(MetricsCommand, MemoryAndServiceStates) {
  TFleet fleet;
  THostStatus pc01;
  pc01.FileHost = "PC01";
  pc01.State = THostState::ServiceDown;
  pc01.HasReport = true;
  pc01.Latest.MemUsed = 41.2f;
  pc01.Latest.Services = {{"cron", "running"}, {"we\"ird\\\n", "failed"}};
  fleet.Hosts = {pc01};
  const std::string metrics = FormatMetrics(fleet);
  for (const char* series : {
           "vitalcaster_memory_used_percent{host=\"PC01\"} 41.20\n",
           "vitalcaster_service_state{host=\"PC01\",service=\"cron\",state=\"running\"} 1\n",
           "vitalcaster_service_state{host=\"PC01\",service=\"cron\",state=\"stopped\"} 0\n",
           "vitalcaster_service_state{host=\"PC01\",service=\"cron\",state=\"other\"} 0\n",
           "vitalcaster_service_state{host=\"PC01\",service=\"we\\\"ird\\\\\\\\\\\\x0a\",state="
           "\"other\"} "
           "1\n",
           "vitalcaster_service_state{host=\"PC01\",service=\"we\\\"ird\\\\\\\\\\\\x0a\",state="
           "\"running\"}"
           " 0\n",
           "vitalcaster_host_state{host=\"PC01\",state=\"service_down\"} 1\n",
       }) {
    EXPECT_NE(metrics.find(series), std::string::npos) << series << metrics;
  }
  EXPECT_EQ(metrics.find("vitalcaster_swap_used_percent{"), std::string::npos);
  size_t series = 0;
  for (size_t at = 0; (at = metrics.find("\nvitalcaster_service_state{", at)) != std::string::npos;
       ++at) {
    ++series;
  }
  EXPECT_EQ(series, 10u);  // five states for each of the two services
}

// Each host name and service name as its label, whether it needs an escape or not, and of every
// length around the words a line's short pieces are copied in.
TEST(MetricsCommand, LabelsOfEveryKindAndLength) {
  std::vector<std::string> names = {"",
                                    "a",
                                    "pc 01~",
                                    "x\"y",
                                    "back\\slash",
                                    "del\x7F",
                                    "tab\tx",
                                    "nl\nx",
                                    "\x1F",
                                    "b\xC3\xBCro",
                                    "inv\xFF",
                                    "\xE2\x80\xAE"
                                    "rtl"};
  for (const size_t length : {7, 8, 9, 15, 16, 17, 31, 32, 33, 300}) {
    names.push_back(std::string(length, 'h'));
    names.push_back(std::string(length - 1, 'h') + '"');
  }
  TFleet fleet;
  for (const std::string& name : names) {
    THostStatus host;
    host.FileHost = name;
    host.State = THostState::Silent;
    host.HasReport = true;
    host.Latest.Services = {{name, "running"}};
    fleet.Hosts.push_back(host);
  }
  const std::string text = FormatMetrics(fleet);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string label = "{host=\"" + LabelValue(name) + "\"";
    for (const std::string& line : {"\nvitalcaster_host_silent" + label + "} 1\n",
                                    "\nvitalcaster_host_state" + label + ",state=\"silent\"} 1\n",
                                    "\nvitalcaster_host_state" + label + ",state=\"ok\"} 0\n",
                                    "\nvitalcaster_service_state" + label + ",service=\"" +
                                        LabelValue(name) + "\",state=\"running\"} 1\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
}

// Records each piece written.
class TPiecesOut final : public TTextOut {
 public:
  void Write(std::string_view text) override { Pieces.emplace_back(text); }
  std::vector<std::string> Pieces;
};

// A fleet whose text is many pieces, one host's name longer than a piece: each piece holds
// whole lines, every host's lines come in their order.
TEST(MetricsCommand, LinesAcrossPieces) {
  TFleet fleet;
  for (int i = 0; i < 5000; ++i) {
    THostStatus host;
    host.FileHost = "host-" + std::to_string(i);
    host.State = i % 2 == 0 ? THostState::Ok : THostState::Silent;
    host.HasReport = true;
    host.Latest.CpuLoad = i % 100;
    if (i == 2500) host.FileHost = std::string(300'000, 'L');
    fleet.Hosts.push_back(host);
  }
  TPiecesOut out;
  WriteMetrics(fleet, out);
  ASSERT_GT(out.Pieces.size(), 3u);
  std::string text;
  for (const std::string& piece : out.Pieces) {
    ASSERT_FALSE(piece.empty());
    EXPECT_EQ(piece.back(), '\n');
    text += piece;
  }
  size_t at = 0;
  for (const THostStatus& host : fleet.Hosts) {
    const std::string line = "\nvitalcaster_host_silent{host=\"" + host.FileHost + "\"} " +
                             (host.State == THostState::Silent ? "1" : "0") + "\n";
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << host.FileHost.substr(0, 20);
  }
  size_t state_lines = 0;
  for (size_t from = 0; (from = text.find("\nvitalcaster_host_state{", from)) != std::string::npos;
       ++from) {
    ++state_lines;
  }
  EXPECT_EQ(state_lines, 10 * fleet.Hosts.size());
}

}  // namespace
