#include "transport/StreamFraming.h"

std::string FramedReport(std::string_view report, TStreamFraming framing) {
  if (framing == TStreamFraming::LineFeed) return std::string(report) + "\n";
  return std::to_string(report.size()) + " " + std::string(report);
}
