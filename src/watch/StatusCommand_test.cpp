#include "watch/StatusCommand.h"

#include <gtest/gtest.h>

namespace {

TFleet SampleFleet() {
  TFleet fleet;
  fleet.Dir = "/var/log/vitalcaster";
  THostStatus silent;
  silent.FileHost = "pc42";
  silent.State = THostState::Silent;
  silent.HasReport = true;
  silent.AgeMs = 3'725'000;
  silent.Latest.CpuLoad = 12.35;
  silent.Latest.Volumes = {{'C', false, 45, 0, 0}, {'D', false, 12.89, 0, 0}};
  THostStatus low;
  low.FileHost = "pc07";
  low.State = THostState::LowDisk;
  low.HasReport = true;
  low.AgeMs = 25'000;
  low.Latest.CpuLoad = 3.1;
  low.Latest.Volumes = {{'C', true, 4, 4, 100}};
  low.Latest.Alert = "Low disk space";
  THostStatus never;
  never.FileHost = "pc99";
  never.State = THostState::Silent;
  fleet.Hosts = {silent, low, never};
  fleet.Skipped.NotJson = 1;
  return fleet;
}

TEST(StatusCommand, OneLinePerHostInTheFleetsOrder) {
  EXPECT_EQ(FormatStatus(SampleFleet(), false),
            "HOST  STATE     LAST   CLOCK  CPU     VOLUMES (free)      ALERT\n"
            "pc42  SILENT    1h02m  -      12.35%  C 45.00%  D 12.89%\n"
            "pc07  LOW DISK  25s    -      3.10%   C 4/100 GB          Low disk space\n"
            "pc99  SILENT    never  -      -       -\n"
            "3 hosts: 2 silent, 1 low disk, 0 cpu high, 0 ok; skipped 1 line (1 not JSON)\n");
}

TEST(StatusCommand, ColourOnlyOnTheState) {
  const std::string text = FormatStatus(SampleFleet(), true);
  EXPECT_NE(text.find("pc42  \033[1;31mSILENT\033[0m    1h02m"), std::string::npos) << text;
  EXPECT_NE(text.find("pc07  \033[31mLOW DISK\033[0m  25s"), std::string::npos) << text;
  EXPECT_EQ(text.find("\033", text.find("pc99  \033[1;31mSILENT\033[0m") + 20), std::string::npos);
}

// What a sender wrote never reaches the terminal as control characters: no escape sequence
// clears the screen (hiding the rows above) or sets the title; no bidirectional override
// reorders the columns.
TEST(StatusCommand, SenderTextShowsEscaped) {
  TFleet fleet = SampleFleet();
  fleet.Hosts[0].FileHost = "pc\x1b]0;owned\x07";
  fleet.Hosts[1].Latest.Alert = "\x1b[2J\x1b[HLow disk space\xE2\x80\xAE!";
  fleet.Hosts[2].FileHost = "b\xC3\xBCro\xFF";
  const std::string text = FormatStatus(fleet, false);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_NE(text.find("pc\\x1b]0;owned\\x07  SILENT"), std::string::npos) << text;
  EXPECT_NE(text.find("\\x1b[2J\\x1b[HLow disk space\\u202e!\n"), std::string::npos) << text;
  // Columns line up by characters: "b\u00fcro\xff" is 8 wide, the first name 18.
  EXPECT_NE(text.find("\nb\xC3\xBCro\\xff            SILENT    never"), std::string::npos) << text;
}

TEST(StatusCommand, ClockAgainstTheReceiver) {
  TFleet fleet;
  THostStatus skewed;
  skewed.FileHost = "pc09";
  skewed.State = THostState::ClockSkew;
  skewed.HasReport = true;
  skewed.AgeMs = 5'000;
  skewed.Latest.Rfc5424 = true;
  skewed.Latest.ReceivedMs = 1797233326000;
  skewed.Latest.TimeMs = 1797233326000 - 7'260'000;
  fleet.Hosts = {skewed};
  EXPECT_EQ(FormatStatus(fleet, false),
            "HOST  STATE       LAST  CLOCK   CPU  VOLUMES (free)  ALERT\n"
            "pc09  CLOCK SKEW  5s    -2h01m  -    -\n"
            "1 host: 0 silent, 0 low disk, 1 clock skew, 0 cpu high, 0 ok; no lines skipped\n");
}

TEST(StatusCommand, NoHosts) {
  TFleet fleet;
  fleet.Dir = "/srv/log";
  EXPECT_EQ(FormatStatus(fleet, true),
            "no hosts in /srv/log\n0 hosts: 0 silent, 0 low disk, 0 cpu high, 0 ok; no lines "
            "skipped\n");
}

// The memory column comes with the first host that reports memory; a stopped service is named
// in the note, as terminal-safe text.
TEST(StatusCommand, MemoryAndServicesDown) {
  TFleet fleet;
  THostStatus host;
  host.FileHost = "pc01";
  host.State = THostState::ServiceDown;
  host.HasReport = true;
  host.AgeMs = 5'000;
  host.Latest.MemUsed = 41.2f;
  host.Latest.SwapUsed = 3.0f;
  host.Latest.Services = {{"cron", "running"}, {"s\033[2Jx", "stopped"}};
  fleet.Hosts = {host};
  EXPECT_EQ(FormatStatus(fleet, false),
            "HOST  STATE         LAST  CLOCK  CPU  MEMORY             VOLUMES (free)  ALERT\n"
            "pc01  SERVICE DOWN  5s    -      -    41.20% swap 3.00%  -               "
            "services: s\\x1b[2Jx stopped\n"
            "1 host: 0 silent, 0 low disk, 1 service down, 0 cpu high, 0 ok; no lines skipped\n");
}

}  // namespace

// The rows are kept between the two passes only up to a budget; those beyond it, and a row with
// a cell too long to keep, are built again. Whatever the budget, the text is the same, and each
// column is as wide as its widest cell, also when that cell lies in a row built again.
TEST(StatusCommand, SameRowsWhateverIsKept) {
  TFleet fleet;
  const auto add = [&fleet](const char* name, THostState state, double cpu) -> THostStatus& {
    THostStatus& host = fleet.Hosts.emplace_back();
    host.FileHost = name;
    host.State = state;
    host.HasReport = true;
    host.AgeMs = 5'000;
    host.Latest.CpuLoad = cpu;
    host.Latest.Volumes = {{'C', false, 45, 0, 0}};
    return host;
  };
  add("pc02", THostState::LowDisk, 3.1).Latest.Alert = std::string(300, 'x');
  add("pc01", THostState::Ok, 12.35).Latest.MemUsed = 41.2f;
  add("pc03", THostState::Ok, 7);
  add("zz-b\xC3\xBCro-\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-x", THostState::Ok, 100).Latest.Alert =
      "\xC3\xA9t\xC3\xA9";
  const std::string expected =
      "HOST           STATE     LAST  CLOCK  CPU      MEMORY  VOLUMES (free)  ALERT\n"
      "pc02           LOW DISK  5s    -      3.10%    -       C 45.00%        " +
      std::string(300, 'x') +
      "\n"
      "pc01           OK        5s    -      12.35%   41.20%  C 45.00%\n"
      "pc03           OK        5s    -      7.00%    -       C 45.00%\n"
      "zz-b\xC3\xBCro-\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-x  OK        5s    -      100.00%  -  "
      "     C 45.00%        \xC3\xA9t\xC3\xA9\n"
      "4 hosts: 0 silent, 1 low disk, 0 cpu high, 3 ok; no lines skipped\n";
  TStringOut everything_kept;
  WriteStatus(fleet, true, everything_kept);
  // Nothing kept; the long row alone (not kept) and the next; all but the last; everything.
  for (const size_t budget : {size_t{0}, size_t{1}, size_t{40}, size_t{80}, kKeptRowBytes}) {
    SCOPED_TRACE(budget);
    TStringOut plain;
    WriteStatus(fleet, false, plain, budget);
    EXPECT_EQ(plain.Text, expected);
    TStringOut coloured;
    WriteStatus(fleet, true, coloured, budget);
    EXPECT_EQ(coloured.Text, everything_kept.Text);
  }
  EXPECT_NE(everything_kept.Text.find("pc03           \033[32mOK\033[0m        5s"),
            std::string::npos)
      << everything_kept.Text;
}
