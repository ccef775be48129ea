#include "transport/StreamFraming.h"

std::string FramedReport(std::string_view report, TStreamFraming framing) {
  if (framing == TStreamFraming::LineFeed) return std::string(report) + "\n";
  return std::to_string(report.size()) + " " + std::string(report);
}

std::array<std::string_view, 2> TlsRecords(std::string_view framed) {
  const size_t space = framed.find(' ');
  if (space == std::string_view::npos) return {framed, std::string_view()};
  return {framed.substr(0, space + 1), framed.substr(space + 1)};
}
