#include "watch/ReportLine.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "WatchLines.h"

namespace {

// Lines as the shipped receiver configurations file them (tests/e2e/receivers_test.sh).
constexpr const char* kRfc5424Line =
    R"({"time":"2026-12-14T07:28:46.123Z","host":"PC01","severity":"info",)"
    R"("sd":"[diskstats$123456 drv=\"C:45.00%\" drv=\"D:12.89%\"][cpustats$123456 cpuLoad=\"12.35%\"]",)"
    R"("msg":"Host is alive","report":{"drv_C":"45.00%","drv_D":"12.89%","cpuLoad":"12.35%"}})";
constexpr const char* kBsdLine =
    R"({"time":"2026-12-14T08:28:46+01:00","host":"PC01","severity":"info","sd":"-",)"
    R"("msg":"{\"cpuLoad\":\"12.35%\",\"drv_C\":\"45.00%\",\"drv_D\":\"12.89%\"}",)"
    R"("report":{"cpuLoad":"12.35%","drv_C":"45.00%","drv_D":"12.89%"}})";

TReport MustParse(const std::string& line) {
  TReportParser parser;
  TReport report;
  EXPECT_EQ(parser.Parse(line, report), TLineVerdict::Report) << line;
  return report;
}

TEST(ReportLine, BothFormsGiveTheSameReport) {
  for (const char* line : {kRfc5424Line, kBsdLine}) {
    SCOPED_TRACE(line);
    const TReport report = MustParse(line);
    EXPECT_EQ(report.TimeMs, 1797233326123 - (line == kBsdLine ? 123 : 0));
    ASSERT_TRUE(report.CpuLoad);
    EXPECT_DOUBLE_EQ(*report.CpuLoad, 12.35);
    ASSERT_EQ(report.Volumes.size(), 2u);
    EXPECT_EQ(report.Volumes[0].Letter, 'C');
    EXPECT_DOUBLE_EQ(report.Volumes[0].FreePercent, 45.0);
    EXPECT_EQ(report.Volumes[1].Letter, 'D');
    EXPECT_DOUBLE_EQ(report.Volumes[1].FreePercent, 12.89);
    EXPECT_FALSE(report.Alert);
    EXPECT_EQ(report.BadValues, 0);
  }
}

TEST(ReportLine, GigabyteFormAndAlert) {
  const TReport report = MustParse(
      R"({"time":"2026-12-14T07:28:46.123Z","host":"PC01","severity":"alert","sd":"-","msg":"Low disk space",)"
      R"("report":{"drv_C":"45/100","drv_D":"120/931","drv_E":"0/0","cpuLoad":"12.35%","alert":"Low disk space"}})");
  ASSERT_EQ(report.Volumes.size(), 3u);
  EXPECT_TRUE(report.Volumes[0].InGigabytes);
  EXPECT_EQ(report.Volumes[0].FreeGB, 45);
  EXPECT_EQ(report.Volumes[0].TotalGB, 100);
  EXPECT_TRUE(report.Volumes[0].HasFreePercent());
  EXPECT_DOUBLE_EQ(report.Volumes[0].FreePercent, 45.0);
  EXPECT_FALSE(report.Volumes[2].HasFreePercent());  // 0/0: a volume under 1 GiB has no share
  EXPECT_EQ(report.Alert, "Low disk space");
}

TEST(ReportLine, AlertOnlyAndAliveOnly) {
  const TReport alert = MustParse(
      R"({"time":"2026-12-14T07:28:46Z","host":"PC01","severity":"alert","sd":"-","msg":"Low disk space","report":{"alert":"Low disk space"}})");
  EXPECT_EQ(alert.Alert, "Low disk space");
  EXPECT_FALSE(alert.CpuLoad);
  EXPECT_TRUE(alert.Volumes.empty());
  const TReport alive = MustParse(
      R"({"time":"2026-12-14T07:28:46Z","host":"PC01","severity":"info","sd":"-","msg":"Host is alive","report":{}})");
  EXPECT_FALSE(alive.Alert);
  EXPECT_FALSE(alive.CpuLoad);
  EXPECT_TRUE(alive.Volumes.empty());
}

TEST(ReportLine, DecimalCommaFromTheSender) {
  const TReport report = MustParse(
      R"({"time":"2026-12-14T07:28:46Z","host":"PC01","report":{"cpuLoad":"12,35%","drv_C":"4,50%"}})");
  EXPECT_DOUBLE_EQ(*report.CpuLoad, 12.35);
  EXPECT_DOUBLE_EQ(report.Volumes[0].FreePercent, 4.5);
}

TEST(ReportLine, UnreadableValuesAreLeftOutAndCounted) {
  const TReport report = MustParse(
      R"({"time":"2026-12-14T07:28:46Z","host":"PC01","report":{"cpuLoad":"high","drv_C":"45","drv_D":12,"drv_E":"1/x","alert":7,"drv_c":"1%","other":"x"}})");
  EXPECT_FALSE(report.CpuLoad);
  EXPECT_TRUE(report.Volumes.empty());
  EXPECT_FALSE(report.Alert);
  EXPECT_EQ(report.BadValues, 5);  // drv_c and other are not the agent's names: ignored
  // Values no agent sends: a load or share outside 0 to 100, more free than in all.
  const TReport odd = MustParse(
      R"({"time":"2026-12-14T07:28:46Z","host":"PC01","report":{"cpuLoad":"100.01%","drv_C":"-1.00%","drv_D":"9/8","drv_E":"8/8","drv_F":"100,00%"}})");
  EXPECT_FALSE(odd.CpuLoad);
  ASSERT_EQ(odd.Volumes.size(), 2u);
  EXPECT_EQ(odd.Volumes[0].Letter, 'E');
  EXPECT_EQ(odd.Volumes[1].FreePercent, 100);
  EXPECT_EQ(odd.BadValues, 3);
}

TEST(ReportLine, ArrivalFormAndCertificate) {
  const TReport report =
      MustParse(R"({"time":"2099-01-01T00:00:00Z","received":"2026-12-14T07:28:46.123456+00:00",)"
                R"("form":"rfc5424","tls_cn":"pc01.example.org","host":"PC01","report":{}})");
  EXPECT_EQ(report.ReceivedMs, 1797233326123);
  EXPECT_TRUE(report.Rfc5424);
  EXPECT_EQ(report.TlsName, "pc01.example.org");
  EXPECT_TRUE(report.TlsNamesHost);
  // The certificate is judged against the "host" the line carries, before or after it.
  EXPECT_FALSE(MustParse(R"({"tls_cn":"pc01.example.org","time":"2026-12-14T07:28:46Z",)"
                         R"("host":"pc02","report":{}})")
                   .TlsNamesHost);
  EXPECT_TRUE(MustParse(R"({"tls_cn":"PC02","time":"2026-12-14T07:28:46Z","host":"pc02",)"
                        R"("report":{}})")
                  .TlsNamesHost);
  const TReport bsd = MustParse(
      R"({"time":"2026-12-14T08:28:46+01:00","received":"2026-12-14T07:28:47Z","form":"bsd",)"
      R"("host":"PC01","report":{}})");
  EXPECT_EQ(bsd.ReceivedMs, 1797233327000);
  EXPECT_FALSE(bsd.Rfc5424);
  EXPECT_FALSE(bsd.TlsName);
  // Filed by an earlier configuration: neither; a bad arrival time is none.
  const TReport old = MustParse(kRfc5424Line);
  EXPECT_FALSE(old.ReceivedMs);
  EXPECT_FALSE(old.Rfc5424);
  EXPECT_FALSE(MustParse(R"({"time":"2026-12-14T07:28:46Z","received":"soon","host":"PC01",)"
                         R"("tls_cn":null,"report":{}})")
                   .ReceivedMs);
  EXPECT_EQ(
      MustParse(R"({"time":"2026-12-14T07:28:46Z","host":"PC01","tls_cn":1,"report":{}})").TlsName,
      "");
}

TEST(ReportLine, CertificateNames) {
  struct TCase {
    const char* CommonName;
    const char* Host;
    bool Names;
  };
  const TCase cases[] = {
      {"pc01", "pc01", true},
      {"PC01", "pc01", true},
      {"pc01.example.org", "PC01", true},
      {"pc01.example.org", "pc01.example.org", true},
      {"PC01.Example.ORG", "pc01.example.org", true},
      {"pc01.example.org", "pc01.example", false},
      {"pc01", "pc01.example.org", false},
      {"pc02.example.org", "pc01", false},
      {".pc01", "pc01", false},
      {"", "pc01", false},
      {"pc\xC3\x9C", "pc\xC3\xBC", false},  // ASCII case only
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.CommonName) + " for " + c.Host);
    EXPECT_EQ(CertificateNamesHost(c.CommonName, c.Host), c.Names);
  }
}

TEST(ReportLine, VerdictsForLinesThatAreNoReport) {
  struct TCase {
    const char* Line;
    TLineVerdict Verdict;
  };
  const TCase cases[] = {
      {"", TLineVerdict::NotJson},
      {"Dec 14 08:28:46 PC01 sshd[1]: accepted", TLineVerdict::NotJson},
      {R"({"time":"2026-12-14T07:28:46Z","host":"PC01","rep)", TLineVerdict::NotJson},
      {R"({"time":"2026-12-14T07:28:46Z","host":"PC01","report":{"cpuLoad":"1%"})",
       TLineVerdict::NotJson},
      {R"([1,2,3])", TLineVerdict::NotJson},
      {R"({"time":"2026-12-14T07:28:46Z","host":"PC01"} trailing)", TLineVerdict::NotJson},
      {R"({"message":"someone else's JSON"})", TLineVerdict::NotOurs},
      {R"({"time":"2026-12-14T07:28:46Z","host":"PC01","report":"x"})", TLineVerdict::NotOurs},
      {R"({"time":"2026-12-14T07:28:46Z","report":{}})", TLineVerdict::NotOurs},
      {R"({"time":1,"host":"PC01","report":{}})", TLineVerdict::NotOurs},
      {R"({"time":"Dec 14 08:28:46","host":"PC01","report":{}})", TLineVerdict::BadTime},
      {R"({"time":"2026-12-14T07:28:46Z","host":1,"report":{}})", TLineVerdict::NotOurs},
      {R"({"time":"2026-12-14T07:28:46Z","host":null,"report":{}})", TLineVerdict::NotOurs},
      // A key with an escape is the key it spells.
      {R"({"\u0074ime":"2026-12-14T07:28:46Z","host":"PC01","report":{}})", TLineVerdict::Report},
      {R"({"time":"2026-12-14T07:28:46Z","ho\"st":"PC01","report":{}})", TLineVerdict::NotOurs},
      {R"({"time":"2026-12-14T07:28:46Z","host\\":"PC01","report":{}})", TLineVerdict::NotOurs},
  };
  // A trend's parser reads fewer members, but judges every line the same.
  for (const TReportFields fields : {TReportFields::All, TReportFields::Trend}) {
    TReportParser parser(fields);
    TReport report;
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Line);
      EXPECT_EQ(parser.Parse(c.Line, report), c.Verdict);
    }
    // The parser is still good for the next line.
    EXPECT_EQ(parser.Parse(kRfc5424Line, report), TLineVerdict::Report);
    ASSERT_EQ(parser.Parse(R"({"time":"2026-12-14T07:28:46Z","host":"PC01",)"
                           R"("report":{"cpu\u004Coad":"5.00%","drv\u005fC":"7.00%"}})",
                           report),
              TLineVerdict::Report);
    EXPECT_EQ(report.CpuLoad, 5.0);
    ASSERT_EQ(report.Volumes.size(), 1u);
    EXPECT_EQ(report.Volumes[0].FreePercent, 7.0);
  }
}

// What a trend draws, the same from both parsers; what it does not, left out. One report
// reused line after line carries nothing over from the line before.
TEST(ReportLine, TrendFieldsOnly) {
  const std::string tls_line =
      R"({"time":"2026-12-14T07:28:46Z","received":"2026-12-14T07:28:47Z","form":"rfc5424",)"
      R"("tls_cn":"pc01","host":"PC01","report":{"cpuLoad":"3,50%","drv_C":"40/80",)"
      R"("alert":"Low disk space"}})";
  TReportParser all;
  TReportParser trend(TReportFields::Trend);
  TReport whole;
  TReport drawn;
  for (const std::string& line : {std::string(kRfc5424Line), tls_line}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(all.Parse(line, whole), TLineVerdict::Report);
    ASSERT_EQ(trend.Parse(line, drawn), TLineVerdict::Report);
    EXPECT_EQ(drawn.TimeMs, whole.TimeMs);
    EXPECT_EQ(drawn.ReceivedMs, whole.ReceivedMs);
    EXPECT_EQ(drawn.Rfc5424, whole.Rfc5424);
    EXPECT_EQ(drawn.CpuLoad, whole.CpuLoad);
    EXPECT_EQ(drawn.Volumes, whole.Volumes);
    EXPECT_FALSE(drawn.TlsNamesHost);
    EXPECT_FALSE(drawn.Alert);
    EXPECT_FALSE(drawn.TlsName);
  }
  EXPECT_EQ(whole.Volumes.size(), 1u);  // not the first line's two as well
  EXPECT_EQ(whole.Alert, "Low disk space");
  ASSERT_EQ(all.Parse(R"({"time":"2026-12-14T07:28:46Z","host":"PC01","report":{}})", whole),
            TLineVerdict::Report);
  EXPECT_TRUE(whole.Volumes.empty());
  EXPECT_FALSE(whole.CpuLoad);
  EXPECT_FALSE(whole.Alert);
}

TEST(ReportLine, Rfc3339Times) {
  const int64_t base = 1797233326000;  // 2026-12-14T07:28:46Z
  struct TCase {
    std::string_view Text;
    std::optional<int64_t> Ms;
  };
  constexpr int64_t kDay = 86'400'000;
  // In this order: a day read once is kept for the next time on that day.
  const TCase cases[] = {
      {"2026-12-14T07:28:46Z", base},
      {"2026-12-14T07:28:46.123Z", base + 123},
      {"2026-12-14T07:28:46.123456+00:00", base + 123},
      {"2026-12-14T08:28:46.5+01:00", base + 500},
      {"2026-12-14T02:28:46-05:00", base},
      {"2026-12-14t07:28:46z", base},
      {"2026-12-14 07:28:46Z", base},
      {"2016-12-31T23:59:60Z", 1483228799999},
      {"2026-12-14T07:28:46", std::nullopt},
      {"2026-12-14T07:28:46.Z", std::nullopt},
      {"2026-02-30T07:28:46Z", std::nullopt},
      {"2026-12-14T24:00:00Z", std::nullopt},
      {"2026-12-14T07:28:46+0100", std::nullopt},
      {"", std::nullopt},
      {"2026-12-15T07:28:46Z", base + kDay},  // the next day after a kept one
      {"2026-12-14T07:28:47Z", base + 1000},
      {"2026-12-1xT07:28:46Z", std::nullopt},
      {"2026-13-14T07:28:46Z", std::nullopt},
      {"2026-12-14T07:2x:46Z", std::nullopt},
      {"2026-12-14T07:28:61Z", std::nullopt},
      {"2026-12-14T07:28Z", std::nullopt},
      {"1970-01-01T00:00:00Z", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseRfc3339Ms(c.Text), c.Ms);
  }
  // A thread's first time: nothing kept yet matches bytes that are no day.
  std::optional<int64_t> first = 0;
  std::thread([&first] {
    first = ParseRfc3339Ms(std::string_view("\0\0\0\0\0\0\0\0\0\0T00:00:00Z", 20));
  }).join();
  EXPECT_EQ(first, std::nullopt);
}

TEST(ReportLine, PercentTexts) {
  EXPECT_EQ(ParsePercentText("12.35%"), 12.35);
  EXPECT_EQ(ParsePercentText("12,35%"), 12.35);
  EXPECT_EQ(ParsePercentText("100%"), 100.0);
  EXPECT_EQ(ParsePercentText("-0.50%"), -0.5);
  for (const char* bad : {"12.35", "%", "", " 1%", "1 %", "+1%", "inf%", "nan%", "1e3%", "1..2%"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParsePercentText(bad));
  }
}

// What a percent text must read as: its digits by from_chars, a comma taken for the point.
std::optional<double> FromCharsPercent(std::string text) {
  if (text.size() < 2 || text.back() != '%') return std::nullopt;
  text.pop_back();
  const size_t first_digit = text[0] == '-' ? 1 : 0;
  if (first_digit >= text.size() || text[first_digit] < '0' || text[first_digit] > '9') {
    return std::nullopt;
  }
  for (char& c : text) c = c == ',' ? '.' : c;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

TEST(ReportLine, PercentTextsReadToTheSameDoubleAsFromChars) {
  // The last digit that still rounds one way, 15 and 16 digits, points and commas in odd places.
  const char* texts[] = {"0.1%",
                         "0.3%",
                         "99.995%",
                         "12.345%",
                         "7.%",
                         "-0%",
                         "-0.00%",
                         "0,07%",
                         "1,2,3%",
                         "1.2.3%",
                         "1.,2%",
                         ".5%",
                         "-.5%",
                         "5.-%",
                         "999999999999999%",
                         "9999999999999999%",
                         "0.30000000000000004%",
                         "123456789012.345%",
                         "00000000000000001.5%",
                         "18446744073709551616%"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::optional<double> expected = FromCharsPercent(text);
    const std::optional<double> read = ParsePercentText(text);
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (read) {
      EXPECT_EQ(std::memcmp(&*read, &*expected, sizeof(double)), 0) << *read;
    }
  }
  std::mt19937_64 random(29);
  const std::string alphabet = "0123456789012345678901234567890123456789.,-";
  for (int i = 0; i < 200'000; ++i) {
    std::string text(1 + random() % 18, '0');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    text += '%';
    const std::optional<double> expected = FromCharsPercent(text);
    const std::optional<double> read = ParsePercentText(text);
    ASSERT_EQ(read.has_value(), expected.has_value()) << text;
    if (read) {
      ASSERT_EQ(std::memcmp(&*read, &*expected, sizeof(double)), 0) << text;
    }
  }
}

TEST(ReportLine, VolumeTexts) {
  EXPECT_TRUE(ParseVolumeText('C', "7/8"));
  for (const char* bad : {"7/", "/8", "-1/8", "7/8/9", "a/b", "7 /8", "7"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseVolumeText('C', bad));
  }
}

// Memory and watched services, in both forms; a service name is the sender's text, kept (cut to a
// bound) for the sinks to escape; unreadable values are left out and counted.
TEST(ReportLine, MemoryAndServices) {
  const std::string line =
      R"({"time":"2026-12-14T07:28:46.123Z","host":"PC01","sd":"-","msg":"",)"
      R"("report":{"memUsed":"41,20%","swapUsed":"3.00%","svc_cron":"running",)"
      R"("svc_we\"ird<b>":"stopped","svc_x":"missing","svc_":"running"}})";
  const TReport report = MustParse(line);
  ASSERT_TRUE(report.MemUsed && report.SwapUsed);
  EXPECT_FLOAT_EQ(*report.MemUsed, 41.2f);
  EXPECT_FLOAT_EQ(*report.SwapUsed, 3.0f);
  const std::vector<TServiceReading> expected = {
      {"cron", "running"}, {"we\"ird<b>", "stopped"}, {"x", "missing"}};
  EXPECT_EQ(report.Services, expected);  // "svc_" alone names no service
  EXPECT_EQ(report.BadValues, 0);

  const TReport bad =
      MustParse(R"({"time":"2026-12-14T07:28:46.123Z","host":"PC01","sd":"-","msg":"",)"
                R"("report":{"memUsed":"140%","swapUsed":7,"svc_a":"","svc_b":1}})");
  EXPECT_FALSE(bad.MemUsed || bad.SwapUsed);
  EXPECT_TRUE(bad.Services.empty());
  EXPECT_EQ(bad.BadValues, 4);

  std::string many = R"({"time":"2026-12-14T07:28:46.123Z","host":"PC01","report":{)";
  for (int i = 0; i < 20; ++i)
    many += (i ? "," : "") + ("\"svc_" + std::string(100, 'a' + i) + "\":\"stopped\"");
  const TReport bounded = MustParse(many + "}}");
  ASSERT_EQ(bounded.Services.size(), kMaxServices);
  EXPECT_EQ(bounded.Services[15].Name, std::string(kMaxServiceNameBytes, 'p'));
}

// The hint that lets a reader pass over a line unparsed: only a top-level "received" counts.
TEST(ReportLine, PeekReceived) {
  const int64_t at = 1797233326123;
  const std::string received = Rfc3339Text(at);
  const struct {
    std::string Line;
    std::optional<int64_t> Ms;
  } cases[] = {
      {ReceivedLine("PC01", at - 5000, at, R"("cpuLoad":"1.00%")"), at},
      {R"({"received":")" + received + R"("})", at},
      {ReportLine("PC01", at, ""), std::nullopt},  // no "received": the line is parsed
      {R"({"host":"a\"received":")" + received + R"("})", std::nullopt},  // inside a name
      {R"({"received":"yesterday"})", std::nullopt},
      {R"({"received":")" + received, std::nullopt},  // cut off
      {R"("received":")" + received + R"(")", std::nullopt},
      {"", std::nullopt},
      // rsyslog's layout: a line as the shipped configuration had it file a BSD report
      {R"({ "time": "2027-12-14T08:28:46+00:00", "received": "2027-01-02T08:30:39.114780+00:00", )"
       R"("form": "bsd", "host": "PC03", "severity": "info", "sd": "-", "msg": "{\"cpuLoad\":)"
       R"(\"12.35%\"}", "report": { "cpuLoad": "12.35%", "drv_C": "45\/100" } })",
       1798878639114},
      {RsyslogForm(ReceivedLine("PC01", at - 5000, at, R"("cpuLoad":"1.00%")")), at},
      {R"({ "host": "PC01", "received": ")" + received + R"(" })", at},
      {R"({ "received": ")" + received + R"(" })", at},
      {R"({ "host": "a, \"received\": \")" + received + R"(\"" })", std::nullopt},
      {R"({ "time": "2026-12-14T07:28:46Z", "host": "x", "received": "yesterday" })", std::nullopt},
      {R"({ "received":")" + received + R"(" })", std::nullopt},  // neither layout
  };
  for (const auto& c : cases) EXPECT_EQ(PeekReceivedMs(c.Line), c.Ms) << c.Line;
}

}  // namespace
