#include "watch/HtmlCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "TempFolder.h"
#include "WatchLines.h"
#include "watch/FleetReader.h"

namespace {

constexpr int64_t kHour = 3'600'000;

TFleet PageFleet() {
  TFleet fleet;
  fleet.Dir = "/var/log/vitalcaster";
  fleet.NowMs = 1797233326000;
  THostStatus low;
  low.FileHost = "<pc07>";
  low.State = THostState::LowDisk;
  low.HasReport = true;
  low.AgeMs = 25'000;
  low.Latest = Report(3.1, 4);
  low.Latest.Alert = "Low disk space";
  THostStatus ok;
  ok.FileHost = "pc01";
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
  EXPECT_NE(page.find("<td class=\"alert\" title=\"Low disk space\">Low disk space</td>"),
            std::string::npos);
  EXPECT_NE(page.find("class=\"low\" style=\"width:4.0%\""), std::string::npos);  // red bar
  EXPECT_NE(page.find("points=\"0,90.0\"/><polyline"), std::string::npos);        // a gap, then
  EXPECT_NE(page.find("points=\"3,60.0\""), std::string::npos);                   // the last slot
  EXPECT_NE(page.find("<span class=\"down\">&#9660;10.0</span>"), std::string::npos);
  EXPECT_NE(page.find("25s ago"), std::string::npos);
}

// Whatever a sender put in its name or alert shows as text: no element, no attribute, no
// script, no reordering of what follows.
TEST(HtmlCommand, HostileTextStaysText) {
  TFleet fleet = PageFleet();
  fleet.Hosts[0].FileHost = "<script>alert(1)</script>\"'><img src=x onerror=alert(2)>";
  fleet.Hosts[0].Latest.Alert = "\xE2\x80\xAE<b>ecaps ksid woL</b>\x1b[2J";
  fleet.Hosts[1].FileHost = "inv\xFF";
  const std::string page = RenderHtml(fleet, {}, THtmlOptions{});
  for (const char* markup :
       {"<script", "<img", "<b>", "onerror=alert(2)>", "\xE2\x80\xAE", "\x1b", "\xFF"}) {
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  }
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&gt;&lt;img src=x "
                      "onerror=alert(2)&gt;</td>"),
            std::string::npos);
  EXPECT_NE(page.find("\\u202e&lt;b&gt;ecaps ksid woL&lt;/b&gt;\\x1b[2J</td>"), std::string::npos);
  EXPECT_NE(page.find(">inv\\xff</td>"), std::string::npos);
}

// A stopped service is named in the row as text, whatever its name holds; memory has a cell.
TEST(HtmlCommand, ServicesDownAndMemory) {
  TFleet fleet = PageFleet();
  fleet.Hosts[1].State = THostState::ServiceDown;
  fleet.Hosts[1].Latest.MemUsed = 41.2f;
  fleet.Hosts[1].Latest.Services = {{"cron", "running"},
                                    {"<img src=x onerror=alert(1)>", "stopped"}};
  const std::string page = RenderHtml(fleet, {}, THtmlOptions{});
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find(">services: &lt;img src=x onerror=alert(1)&gt; stopped</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<span class=\"badge SERVICEDOWN\">SERVICE DOWN</span>"), std::string::npos);
  EXPECT_NE(page.find("<td>41.20%</td>"), std::string::npos);
  EXPECT_NE(page.find(".SERVICEDOWN{"), std::string::npos);  // the badge has its colour
}

// Only the hosts needing attention are listed, up to the limit; the rest are counted.
TEST(HtmlCommand, ListsTroubleUpToTheLimitAndCountsTheRest) {
  TTempFolder folder;
  const int64_t now = 1797233326000;
  for (const auto& [host, members] :
       std::vector<std::pair<std::string, std::string>>{{"a-ok", R"("cpuLoad":"1.00%")"},
                                                        {"b-busy", R"("cpuLoad":"95.00%")"},
                                                        {"c-low", R"("alert":"Low disk space")"},
                                                        {"d-low", R"("alert":"Low disk space")"},
                                                        {"e-ok", ""}}) {
    ASSERT_TRUE(WriteBytes(folder.File(host + ".log"), ReceivedLine(host, now, now, members)));
  }
  ASSERT_TRUE(WriteBytes(folder.File("f-silent.log"),
                         ReceivedLine("f-silent", now - 3'600'000, now - 3'600'000, "")));
  TListing listing;
  listing.WindowStartMs = now - 3'600'000;
  listing.Limit = 2;
  TFleet fleet;
  std::map<std::string, THostTrend> trends;
  std::string error;
  ASSERT_TRUE(ReadListedHosts(folder.Path(), now, TStateRules{}, listing, fleet, trends, error));
  std::vector<std::string> listed;
  for (const THostStatus& host : fleet.Hosts) listed.push_back(host.FileHost);
  EXPECT_EQ(listed, (std::vector<std::string>{"f-silent", "c-low"}));
  EXPECT_EQ(trends.size(), 2u);
  EXPECT_EQ(fleet.Unlisted[THostState::LowDisk], 1);
  EXPECT_EQ(fleet.Unlisted[THostState::CpuHigh], 1);
  EXPECT_EQ(fleet.Unlisted[THostState::Ok], 2);
  const std::string page = RenderHtml(fleet, trends, THtmlOptions{});
  EXPECT_NE(page.find("Vitalcaster: 6 hosts"), std::string::npos);
  EXPECT_NE(page.find("and 2 more hosts needing attention, not listed"), std::string::npos);
  EXPECT_NE(page.find("2 hosts OK, not listed (html --all lists every host)"), std::string::npos);
  listing.All = true;
  ASSERT_TRUE(ReadListedHosts(folder.Path(), now, TStateRules{}, listing, fleet, trends, error));
  EXPECT_EQ(fleet.Hosts.size(), 6u);
  EXPECT_EQ(fleet.Unlisted.Total(), 0);
  EXPECT_EQ(fleet.Hosts.back().FileHost, "e-ok");
}

// Each slot is drawn by the newest report with a load that the host filed in it, across the
// rotated file; a line that is no report draws nothing, whatever its "received" says.
TEST(HtmlCommand, TrendsDrawTheNewestLoadOfEachSlot) {
  TTempFolder folder;
  const int64_t now = 1797233326000;
  const int64_t start = now - 4 * kHour;
  constexpr int64_t kMinute = 60'000;
  const auto line = [](int64_t at, int load) {
    const std::string percent = std::to_string(load) + ".00%";
    return ReceivedLine("pc01", at - 50, at,
                        R"("cpuLoad":")" + percent + R"(","drv_C":")" + percent + "\"");
  };
  const std::string broken =
      R"({"received":")" + Rfc3339Text(start + kHour + 45 * kMinute) + R"(","time":)" + "\n";
  ASSERT_TRUE(WriteBytes(
      folder.File("pc01.log.1"),
      line(start - kMinute, 99) + line(start + 10 * kMinute, 11) + line(start + 20 * kMinute, 12)));
  ASSERT_TRUE(
      WriteBytes(folder.File("pc01.log"),
                 line(start + kHour + kMinute, 21) + line(start + kHour + 30 * kMinute, 22) +
                     broken + line(start + 2 * kHour + 5 * kMinute, 31) +
                     ReceivedLine("pc01", now, start + 2 * kHour + 50 * kMinute, "") +  // no load
                     line(start + 3 * kHour + kMinute, 41) + line(now - 10 * kMinute, 44)));
  TListing listing;
  listing.WindowStartMs = start;
  listing.Slots = 4;
  listing.All = true;
  TFleet fleet;
  std::map<std::string, THostTrend> trends;
  std::string error;
  ASSERT_TRUE(ReadListedHosts(folder.Path(), now, TStateRules{}, listing, fleet, trends, error));
  ASSERT_EQ(trends.count("pc01"), 1u);
  const THostTrend& trend = trends["pc01"];
  EXPECT_EQ(trend.Cpu, (std::vector<double>{12, 22, 31, 44}));
  ASSERT_EQ(trend.Volumes.size(), 1u);
  EXPECT_EQ(trend.Volumes[0].NewestPercent, 44);
  EXPECT_EQ(trend.Volumes[0].OldestPercent, 12);  // the oldest slot's point
}

// pc01's trend in `folder` over `slots` slots from `start_ms` to `now_ms`, as the page reads it.
THostTrend HostTrend(const TTempFolder& folder, int64_t now_ms, int64_t start_ms, int slots) {
  TListing listing;
  listing.WindowStartMs = start_ms;
  listing.Slots = slots;
  listing.All = true;
  TFleet fleet;
  std::map<std::string, THostTrend> trends;
  std::string error;
  EXPECT_TRUE(ReadListedHosts(folder.Path(), now_ms, TStateRules{}, listing, fleet, trends, error))
      << error;
  return trends["pc01"];
}

// Jumps over the lines of drawn slots miss no slot's newest load, however unevenly the reports
// came: bursts, long gaps, lines without a load or that are no report, a day in two files.
TEST(HtmlCommand, TrendsOfUnevenFilesMatchEveryLineRead) {
  const int64_t now = 1797233326000;
  constexpr int64_t kDay = 24 * kHour;
  constexpr int kSlots = 96;
  for (const uint32_t seed : {1u, 7u, 42u, 1234u}) {
    TTempFolder folder;
    uint32_t random = seed;
    const auto next = [&random](uint32_t below) {
      random = random * 1664525u + 1013904223u;
      return (random >> 8) % below;
    };
    std::vector<double> expected(kSlots, std::nan(""));
    std::string older;
    std::string current;
    for (int64_t at = now - kDay - 600'000; at <= now;) {
      const bool loaded = next(8) != 0;
      const int load = static_cast<int>(next(100));
      std::string& file = at < now - kDay / 3 ? older : current;
      if (next(40) == 0) file += "not a report\n";
      file += ReceivedLine("pc01", at, at,
                           loaded ? R"("cpuLoad":")" + std::to_string(load) + R"(.00%")" : "");
      if (loaded && at >= now - kDay) {
        const auto slot = static_cast<size_t>(std::min(at, now - 1) - (now - kDay)) * kSlots /
                          static_cast<size_t>(kDay);
        expected[slot] = load;  // a later line of the slot replaces it
      }
      // Mostly a report a minute; now and then a burst, or hours of silence.
      const uint32_t shape = next(100);
      at += shape < 5 ? 1 + next(2000) : shape < 7 ? 60'000 * (30 + next(300)) : 60'000;
    }
    ASSERT_TRUE(WriteBytes(folder.File("pc01.log.1"), older));
    ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), current));
    const THostTrend trend = HostTrend(folder, now, now - kDay, kSlots);
    const std::vector<double>& cpu = trend.Cpu;
    ASSERT_EQ(cpu.size(), expected.size());
    for (size_t i = 0; i < cpu.size(); ++i) {
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(cpu[i])) << "seed " << seed << " slot " << i;
      } else {
        EXPECT_EQ(cpu[i], expected[i]) << "seed " << seed << " slot " << i;
      }
    }
  }
}

// A jump aims by the bytes per millisecond of the lines it passes; where lines grow or shrink,
// reports come faster or slower, or a line is longer than a jump reads, it lands wrong and
// must still find each slot's newest load, and the volumes' oldest and newest shares.
TEST(HtmlCommand, TrendsWhereLinesChangeLengthOrPace) {
  const int64_t now = 1797233326000;
  constexpr int64_t kDay = 24 * kHour;
  constexpr int64_t kMinute = 60'000;
  constexpr int kSlots = 96;
  struct TStretch {
    int Lines;
    int64_t StepMs;
    size_t PadBytes;  // an extra member, so lines of a stretch are this much longer
  };
  const struct {
    const char* Name;
    std::vector<TStretch> Stretches;  // oldest first; the last line arrives now
    size_t LongEvery = 0;             // every so many lines, one of LongBytes more
    size_t LongBytes = 0;
    uint32_t RandomPadBelow = 0;  // each line up to this much longer, at random
  } cases[] = {
      {"newer lines longer", {{1100, kMinute, 0}, {400, kMinute, 220}}},
      {"newer lines shorter", {{1100, kMinute, 400}, {400, kMinute, 0}}},
      {"faster, then slower", {{300, 4 * kMinute, 0}, {600, 10'000, 0}, {700, kMinute, 0}}},
      {"a report every 14 or 16 minutes", {{50, 14 * kMinute, 0}, {50, 16 * kMinute, 0}}},
      {"lines long and short by turns", {{1500, kMinute, 0}}, 2, 600},
      {"a line longer than a jump reads", {{1500, kMinute, 0}}, 15, 5000},
      {"line lengths at random", {{1500, kMinute, 0}}, 0, 0, 1500},
      {"line lengths at random, reports faster", {{3000, 20'000, 0}, {500, kMinute, 0}}, 0, 0, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int64_t span = 0;
    for (const TStretch& stretch : c.Stretches) span += stretch.Lines * stretch.StepMs;
    int64_t at = now - span;
    std::string file;
    std::vector<double> expected(kSlots, std::nan(""));
    std::vector<int> slot_free(kSlots, -1);  // the free share of each slot's point
    size_t count = 0;
    for (const TStretch& stretch : c.Stretches) {
      for (int i = 0; i < stretch.Lines; ++i, ++count, at += stretch.StepMs) {
        const int load = static_cast<int>(count * 37 % 100);
        const int free = static_cast<int>(count * 11 % 100);
        const bool long_line = c.LongEvery != 0 && count % c.LongEvery == 0;
        const uint32_t scrambled = static_cast<uint32_t>(count) * 2654435761u >> 7;
        const size_t pad = (long_line ? c.LongBytes : stretch.PadBytes) +
                           (c.RandomPadBelow == 0 ? 0 : scrambled % c.RandomPadBelow);
        file += ReceivedLine("pc01", at, at,
                             R"("cpuLoad":")" + std::to_string(load) + R"(.00%","drv_C":")" +
                                 std::to_string(free) + R"(.00%")",
                             pad == 0 ? "" : R"("pad":")" + std::string(pad, 'x') + "\"");
        if (at < now - kDay) continue;
        const auto slot =
            static_cast<size_t>((std::min(at, now - 1) - (now - kDay)) * kSlots / kDay);
        expected[slot] = load;
        slot_free[slot] = free;
      }
    }
    const auto drawn = [](int free) { return free >= 0; };
    const auto first_drawn = std::find_if(slot_free.begin(), slot_free.end(), drawn);
    const auto last_drawn = std::find_if(slot_free.rbegin(), slot_free.rend(), drawn);
    ASSERT_NE(first_drawn, slot_free.end());
    TTempFolder folder;
    ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), file));
    const THostTrend trend = HostTrend(folder, now, now - kDay, kSlots);
    ASSERT_EQ(trend.Cpu.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(trend.Cpu[i])) << "slot " << i;
      } else {
        EXPECT_EQ(trend.Cpu[i], expected[i]) << "slot " << i;
      }
    }
    ASSERT_EQ(trend.Volumes.size(), 1u);
    EXPECT_EQ(trend.Volumes[0].NewestPercent, *last_drawn);
    EXPECT_EQ(trend.Volumes[0].OldestPercent, *first_drawn);  // the oldest slot's point
  }
}

// A trend reads around the slots it draws, not the day between them: a day of a report a
// minute, 96 slots drawn from about a third of the file's bytes at most.
TEST(HtmlCommand, TrendsReadAroundTheSlotsTheyDraw) {
  const int64_t now = 1797233326000;
  constexpr int64_t kDay = 24 * kHour;
  const struct {
    const char* Name;
    size_t NewerPadBytes;  // the last 400 lines this much longer (an alert added, say)
    bool Rsyslog;          // in rsyslog's layout
  } cases[] = {{"a report a minute", 0, false},
               {"newer lines longer", 40, false},
               {"as rsyslog files them", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string file;
    for (int i = 0; i < 1440; ++i) {
      const int64_t at = now - kDay + i * 60'000;
      const size_t pad = i >= 1040 ? c.NewerPadBytes : 0;
      const std::string line = ReceivedLine(
          "pc01", at, at, R"("cpuLoad":")" + std::to_string(i % 100) + R"(.00%","drv_C":"40.00%")",
          pad == 0 ? "" : R"("pad":")" + std::string(pad, 'x') + "\"");
      file += c.Rsyslog ? RsyslogForm(line) : line;
    }
    TTempFolder folder;
    ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), file));
    TListing listing;
    listing.WindowStartMs = now - kDay;
    listing.All = true;
    TFleet fleet;
    std::map<std::string, THostTrend> trends;
    std::string error;
    const uint64_t before = HostBytesRead();
    ASSERT_TRUE(ReadListedHosts(folder.Path(), now, TStateRules{}, listing, fleet, trends, error));
    const uint64_t read = HostBytesRead() - before;
    EXPECT_EQ(trends["pc01"].Cpu.back(), 39);  // the last line's load: it was read
    EXPECT_LT(read, file.size() / 3) << read << " of " << file.size();
  }
}

// A host that sends no load gives no slot its point, so no line is passed over by its time:
// its lines are judged by their text. Those that name no volume, or one for a slot that has its
// volumes, go unparsed. The trend is what the slots' newest volumes give, and the reading still
// ends at the window's start.
TEST(HtmlCommand, TrendOfAHostThatSendsNoLoad) {
  const int64_t now = 1797233326000;
  constexpr int64_t kDay = 24 * kHour;
  constexpr int kSlots = 96;
  std::string file;
  std::vector<int> slot_free(kSlots, -1);  // the free share of each slot's newest volume
  int newest_free = -1;
  for (int i = 0; i < 3 * 1440; ++i) {  // three days, a report a minute
    const int64_t at = now - 3 * kDay + (i + 1) * 60'000;
    const int free = i % 90;
    const bool volume = at >= now - kDay && i % 7 == 0;  // some of the last day's carry a volume
    file += ReceivedLine("pc01", at, at,
                         volume ? R"("drv_C":")" + std::to_string(free) + R"(.00%")" : "");
    if (volume) {
      slot_free[static_cast<size_t>((std::min(at, now - 1) - (now - kDay)) * kSlots / kDay)] = free;
      newest_free = free;
    }
  }
  const auto oldest =
      std::find_if(slot_free.begin(), slot_free.end(), [](int f) { return f >= 0; });
  ASSERT_NE(oldest, slot_free.end());
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), file));
  const uint64_t before = HostBytesRead();
  const THostTrend trend = HostTrend(folder, now, now - kDay, kSlots);
  const uint64_t read = HostBytesRead() - before;
  EXPECT_TRUE(
      std::all_of(trend.Cpu.begin(), trend.Cpu.end(), [](double v) { return std::isnan(v); }));
  ASSERT_EQ(trend.Volumes.size(), 1u);
  EXPECT_EQ(trend.Volumes[0].OldestPercent, *oldest);
  EXPECT_EQ(trend.Volumes[0].NewestPercent, newest_free);
  // The newest report's reading, then the trend's day: not the two days before it.
  EXPECT_LT(read, file.size() / 2) << read << " of " << file.size();
}

}  // namespace
