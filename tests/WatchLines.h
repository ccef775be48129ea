#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "RsyslogForm.h"
#include "core/DateTime.h"
#include "watch/ReportLine.h"

// Receiver lines for the vitalcaster-watch tests, as the shipped receiver configurations file
// them (packaging/receivers): {"time":...,"host":...,...,"report":{...}}.

inline std::string Rfc3339Text(int64_t ms) {
  const TDateTime t = MillisecondsToDateTime(ms);
  const auto digits = [](int value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<size_t>(width) - std::min(text.size(), size_t(width)), '0') +
           text;
  };
  return digits(t.Year, 4) + "-" + digits(t.Month, 2) + "-" + digits(t.Day, 2) + "T" +
         digits(t.Hour, 2) + ":" + digits(t.Minute, 2) + ":" + digits(t.Second, 2) + "." +
         digits(t.Millisecond, 3) + "Z";
}

// One line with `members` inside "report" (e.g. R"("cpuLoad":"12.35%")"), ending in "\n".
inline std::string ReportLine(std::string_view host, int64_t time_ms, std::string_view members) {
  return R"({"time":")" + Rfc3339Text(time_ms) + R"(","host":")" + std::string(host) +
         R"(","severity":"info","sd":"-","msg":"Host is alive","report":{)" + std::string(members) +
         "}}\n";
}

// A line as the current receiver configurations file it: the sender's "time", the receiver's
// "received", the form, and any further top-level members (e.g. R"("tls_cn":"pc01")").
inline std::string ReceivedLine(std::string_view host, int64_t sent_ms, int64_t received_ms,
                                std::string_view members, std::string_view more = {}) {
  return R"({"time":")" + Rfc3339Text(sent_ms) + R"(","received":")" + Rfc3339Text(received_ms) +
         R"(","form":"rfc5424","host":")" + std::string(host) +
         R"(","severity":"info","sd":"-","msg":"Host is alive",)" +
         (more.empty() ? "" : std::string(more) + ",") + R"("report":{)" + std::string(members) +
         "}}\n";
}

// A report as read from such a line: the load, if any, and volume C with `free_c` % free.
inline TReport Report(std::optional<double> cpu, double free_c) {
  TReport report;
  report.CpuLoad = cpu;
  report.Volumes = {{'C', false, free_c, 0, 0}};
  return report;
}
