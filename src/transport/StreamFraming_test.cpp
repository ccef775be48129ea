#include "transport/StreamFraming.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamFraming, OctetCountingAndLineFeed) {
  const std::string report = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive";
  struct Case {
    const char* name;
    std::string report;
    TStreamFraming framing;
    std::string framed;
  };
  const Case cases[] = {
      {"octet counting", report, TStreamFraming::OctetCounting, "68 " + report},
      {"line feed", report, TStreamFraming::LineFeed, report + "\n"},
      {"length in bytes, not characters", "<166>\xC3\xA4", TStreamFraming::OctetCounting,
       "7 <166>\xC3\xA4"},
      {"empty", "", TStreamFraming::OctetCounting, "0 "},
      {"a thousand bytes", std::string(1000, 'x'), TStreamFraming::OctetCounting,
       "1000 " + std::string(1000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FramedReport(c.report, c.framing), c.framed);
  }
}

// The octet count in a record of its own, then the report; together the framed text.
TEST(StreamFraming, TlsSendsTheCountAndTheReportAsTwoRecords) {
  struct Case {
    std::string framed;
    std::string count;
    std::string report;
  };
  const Case cases[] = {
      {"13 <166>1 - - - x", "13 ", "<166>1 - - - x"},
      {"0 ", "0 ", ""},
      {"no-space", "no-space", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framed);
    const std::array<std::string_view, 2> records = TlsRecords(c.framed);
    EXPECT_EQ(records[0], c.count);
    EXPECT_EQ(records[1], c.report);
  }
}

}  // namespace
