#include "watch/HtmlCommand.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int64_t kHour = 3'600'000;

TReport Report(std::optional<double> cpu, double free_c) {
  TReport report;
  report.CpuLoad = cpu;
  report.Volumes = {{'C', false, free_c, true, 0, 0}};
  return report;
}

TEST(HtmlCommand, TrendSlotsAndVolumeChange) {
  TTrendBuilder builder(0, 4 * kHour, 4);  // one slot an hour
  // Newest first, as ScanHost gives them.
  EXPECT_TRUE(builder.Add(Report(40, 30), 4 * kHour));  // the window's end: the last slot
  EXPECT_TRUE(builder.Add(Report(20, 35), 3 * kHour + 1));
  EXPECT_TRUE(builder.Add(Report(std::nullopt, 38), 2 * kHour));
  EXPECT_TRUE(builder.Add(Report(10, 40), 0));
  EXPECT_FALSE(builder.Add(Report(90, 50), -1));  // before the window: the end of reading
  const THostTrend trend = builder.Finish();
  EXPECT_EQ(trend.Reports, 4);
  ASSERT_EQ(trend.Cpu.size(), 4u);
  EXPECT_EQ(trend.Cpu[0], 10);
  EXPECT_TRUE(std::isnan(trend.Cpu[1]));
  EXPECT_TRUE(std::isnan(trend.Cpu[2]));  // that report had no load
  EXPECT_EQ(trend.Cpu[3], 30);            // the mean of 40 and 20
  ASSERT_EQ(trend.Volumes.size(), 1u);
  EXPECT_EQ(trend.Volumes[0].OldestPercent, 40);
  EXPECT_EQ(trend.Volumes[0].NewestPercent, 30);
}

TFleet PageFleet() {
  TFleet fleet;
  fleet.Dir = "/var/log/vitalcaster";
  fleet.NowMs = 1797233326000;
  THostStatus low;
  low.Host = "<pc07>";
  low.State = THostState::LowDisk;
  low.HasReport = true;
  low.AgeMs = 25'000;
  low.Latest = Report(3.1, 4);
  low.Latest.Alert = "Low disk space";
  THostStatus ok;
  ok.Host = "pc01";
  ok.State = THostState::Ok;
  ok.HasReport = true;
  ok.Latest = Report(12.35, 45);
  fleet.Hosts = {low, ok};
  return fleet;
}

TEST(HtmlCommand, ASelfContainedPageInTheFleetsOrder) {
  TTrendBuilder builder(0, 4 * kHour, 4);
  builder.Add(Report(40, 30), 4 * kHour);
  builder.Add(Report(10, 40), 0);
  const std::map<std::string, THostTrend> trends = {{"pc01", builder.Finish()}};
  const std::string page = RenderHtml(PageFleet(), trends, THtmlOptions{4, 4});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);  // nothing from the network
  EXPECT_NE(page.find("2026-12-14 07:28 UTC"), std::string::npos);
  const size_t low = page.find("&lt;pc07&gt;");
  const size_t ok = page.find(">pc01<");
  ASSERT_NE(low, std::string::npos);
  ASSERT_NE(ok, std::string::npos);
  EXPECT_LT(low, ok);
  EXPECT_NE(page.find("<span class=\"badge LOWDISK\">LOW DISK</span>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"alert\">Low disk space</td>"), std::string::npos);
  EXPECT_NE(page.find("class=\"low\" style=\"width:4.0%\""), std::string::npos);  // red bar
  EXPECT_NE(page.find("points=\"0,90.0\"/><polyline"), std::string::npos);        // a gap, then
  EXPECT_NE(page.find("points=\"3,60.0\""), std::string::npos);                   // the last slot
  EXPECT_NE(page.find("<span class=\"down\">&#9660;10.0</span>"), std::string::npos);
  EXPECT_NE(page.find("25s ago"), std::string::npos);
}

TEST(HtmlCommand, Escapes) {
  EXPECT_EQ(EscapeHtml("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

}  // namespace
