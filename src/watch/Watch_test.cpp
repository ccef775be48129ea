#include "watch/Watch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "TempFolder.h"
#include "WatchLines.h"

namespace {

struct TRun {
  int Code;
  std::string Out;
  std::string Err;
};

// The commands' maintenance file, unless the test gives one: an empty file of the test's own,
// never whatever the machine has at the default path.
const std::string& EmptyMaintenanceFile() {
  static const TTempFolder folder;
  static const std::string path = folder.File("maintenance");
  static const bool written = WriteBytes(path, "");
  EXPECT_TRUE(written);
  return path;
}

TRun Watch(std::vector<std::string> args, int64_t now_ms = 0) {
  if (std::find(args.begin(), args.end(), "--maintenance") == args.end()) {
    args.push_back("--maintenance=" + EmptyMaintenanceFile());
  }
  TRun run{0, "", ""};
  TStringOut out;
  run.Code = RunWatch(args, now_ms, false, out, run.Err);
  run.Out = out.Text;
  return run;
}

TEST(Watch, UsageErrorsExitTwoButCheckAnswersUnknown) {
  const TRun status = Watch({"status", "--hours", "2"});
  EXPECT_EQ(status.Code, 2);
  EXPECT_EQ(status.Out, "");
  EXPECT_EQ(status.Err,
            "vitalcaster-watch: option --hours does not apply to status\n"
            "Try 'vitalcaster-watch --help'.\n");
  const TRun check = Watch({"check", "--cpu-high", "lots"});
  EXPECT_EQ(check.Code, 3);
  EXPECT_EQ(check.Out,
            "VITALCASTER UNKNOWN - bad value for --cpu-high: 'lots' (a percentage, 0 to 100)\n");
  EXPECT_EQ(Watch({}).Code, 2);
  const TRun help = Watch({"--help"});
  EXPECT_EQ(help.Code, 0);
  EXPECT_EQ(help.Out.rfind("Usage: vitalcaster-watch COMMAND", 0), 0u);
}

TEST(Watch, ThresholdsThatContradictEachOther) {
  const struct {
    std::vector<std::string> Args;
    const char* Reason;
  } cases[] = {
      {{"check", "--cpu-high", "95", "--cpu-critical", "90"},
       "--cpu-high 95 is at or past --cpu-critical 90: a warning must come before its critical "
       "state; pass --cpu-critical above it"},
      {{"check", "--cpu-high", "98"},
       "--cpu-high 98 is at or past --cpu-critical 98 (its default): a warning must come before "
       "its critical state; pass --cpu-critical above it"},
      {{"check", "--silent-after", "10m", "--silent-critical", "5m"},
       "--silent-after 10m is at or past --silent-critical 5m: a warning must come before its "
       "critical state; pass --silent-critical above it"},
      {{"check", "--silent-after", "15m", "--silent-critical", "15m"},
       "--silent-after 15m is at or past --silent-critical 15m: a warning must come before its "
       "critical state; pass --silent-critical above it"},
      {{"check", "--free-low", "5", "--free-critical", "5"},
       "--free-low 5 is at or past --free-critical 5: a warning must come before its critical "
       "state; pass --free-critical below it"},
      {{"check", "--free-critical", "20"},
       "--free-low 10 is at or past --free-critical 20: a warning must come before its critical "
       "state; pass --free-critical below it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    const TRun check = Watch(c.Args);
    EXPECT_EQ(check.Code, 3);
    EXPECT_EQ(check.Out, "VITALCASTER UNKNOWN - " + std::string(c.Reason) + "\n");
  }
  // status has no critical thresholds: any warning threshold is fine.
  EXPECT_NE(Watch({"status", "--cpu-high", "99", "--dir", "/nonexistent"}).Code, 2);
}

TEST(Watch, AnUnreadableFolder) {
  TTempFolder folder;
  const std::string missing = folder.File("none");
  const TRun status = Watch({"status", "--dir", missing});
  EXPECT_EQ(status.Code, 1);
  EXPECT_EQ(status.Err, "vitalcaster-watch: " + missing + ": No such file or directory\n");
  const TRun check = Watch({"check", "--dir", missing});
  EXPECT_EQ(check.Code, 3);
  EXPECT_EQ(check.Out, "VITALCASTER UNKNOWN - " + missing + ": No such file or directory\n");
  EXPECT_EQ(Watch({"check", "--dir", folder.Path()}).Code, 3);  // no hosts: UNKNOWN
}

TEST(Watch, EveryCommandOverOneFolder) {
  TTempFolder folder;
  const int64_t now = 1797233326000;
  ASSERT_TRUE(
      WriteBytes(folder.File("pc01.log"), ReportLine("pc01", now, R"("cpuLoad":"12.35%")")));
  ASSERT_TRUE(WriteBytes(folder.File("pc02.log"),
                         ReportLine("pc02", now, R"("drv_C":"1/100","alert":"Low disk space")")));
  // The files were written a moment ago; "now" for the commands is a second after that.
  const int64_t written = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  const TRun status = Watch({"status", "--dir", folder.Path()}, written + 1'000);
  EXPECT_EQ(status.Code, 0);
  EXPECT_NE(status.Out.find("pc02  LOW DISK"), std::string::npos) << status.Out;
  const TRun check = Watch({"check", "--dir", folder.Path()}, written + 1'000);
  EXPECT_EQ(check.Code, 2);
  EXPECT_EQ(
      check.Out.rfind("VITALCASTER CRITICAL - 1 of 2 hosts need attention: pc02 LOW DISK |", 0), 0u)
      << check.Out;
  // Later, both are silent: a warning until --silent-critical.
  EXPECT_EQ(Watch({"check", "--dir", folder.Path(), "--silent-after", "5s"}, written + 10'000).Code,
            1);

  const std::string prom = folder.File("out/vitalcaster.prom");
  ASSERT_EQ(Watch({"metrics", "--dir", folder.Path(), "--out", prom}, written).Code, 1);  // no out/
  ASSERT_TRUE(WriteBytes(folder.File("out.prom"), "old"));
  const TRun metrics =
      Watch({"metrics", "--dir", folder.Path(), "--out", folder.File("out.prom")}, written);
  EXPECT_EQ(metrics.Code, 0);
  EXPECT_EQ(metrics.Out, "");
  EXPECT_NE(ReadBytes(folder.File("out.prom"))
                .find("vitalcaster_cpu_load_percent{host=\"pc01\"} 12.35\n"),
            std::string::npos);
  const TRun html =
      Watch({"html", "--dir", folder.Path(), "--out", folder.File("fleet.html")}, written);
  EXPECT_EQ(html.Code, 0);
  EXPECT_NE(ReadBytes(folder.File("fleet.html")).find("Vitalcaster: 2 hosts"), std::string::npos);
  EXPECT_EQ(CountFiles(folder.Path()), 4u);  // no temporary file left behind
  EXPECT_NE(
      Watch({"metrics", "--dir", folder.Path()}, written).Out.find("vitalcaster_watch_hosts 2"),
      std::string::npos);
}

// --out writes a regular file or a new one; anything else at the path stays as it was.
TEST(Watch, OutRefusesWhatIsNoRegularFile) {
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), ReportLine("pc01", 1797233326000, "")));
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", folder.File("null").c_str()), 0);
  ASSERT_EQ(mkdir(folder.File("dir").c_str(), 0700), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"fifo", "a FIFO"},
      {"null", "a character device"},
      {"dir", "a folder"},
  };
  for (const auto& [name, kind] : cases) {
    for (const char* command : {"metrics", "html"}) {
      SCOPED_TRACE(std::string(command) + " --out " + name);
      const TRun run = Watch({command, "--dir", folder.Path(), "--out", folder.File(name)});
      EXPECT_EQ(run.Code, 1);
      EXPECT_EQ(run.Err, "vitalcaster-watch: " + folder.File(name) + ": " + kind +
                             ", not a regular file; nothing written\n");
    }
  }
  struct stat info {};
  ASSERT_EQ(lstat(folder.File("null").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(CountFiles(folder.Path()), 4u);  // no temporary file left behind
  // A link to a regular file stays a link; the file it names is replaced.
  ASSERT_TRUE(WriteBytes(folder.File("target.prom"), "old"));
  ASSERT_EQ(symlink("target.prom", folder.File("link.prom").c_str()), 0);
  EXPECT_EQ(Watch({"metrics", "--dir", folder.Path(), "--out", folder.File("link.prom")}).Code, 0);
  ASSERT_EQ(lstat(folder.File("link.prom").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_NE(ReadBytes(folder.File("target.prom")).find("vitalcaster_watch_hosts 1"),
            std::string::npos);
}

// The maintenance file and the retention decide, in every sink: pc02 and lab-7 are in planned
// maintenance (by name, by pattern) whatever their reports say, pc03 has been silent past the
// retention and is only counted; pc04's entry is over.
TEST(Watch, MaintenanceAndRetiredHostsInEverySink) {
  TTempFolder folder;
  const int64_t now = 1797233326000;  // 2026-12-14T07:28:46Z
  const auto report = [&](const char* host, int64_t age_ms, const char* members) {
    return WriteBytes(folder.File("log/" + std::string(host) + ".log"),
                      ReceivedLine(host, now - age_ms, now - age_ms, members));
  };
  ASSERT_EQ(mkdir(folder.File("log").c_str(), 0700), 0);
  ASSERT_TRUE(report("pc01", 1'000, R"("cpuLoad":"12.35%")"));
  ASSERT_TRUE(report("pc02", 3'600'000, R"("cpuLoad":"12.35%")"));  // silent an hour
  ASSERT_TRUE(report("pc03", 40 * 86'400'000LL, R"("cpuLoad":"1.00%")"));
  ASSERT_TRUE(report("pc04", 3'600'000, R"("cpuLoad":"12.35%")"));
  ASSERT_TRUE(report("lab-7", 1'000, R"("drv_C":"2.00%")"));
  const std::string maintenance = folder.File("maintenance");
  ASSERT_TRUE(WriteBytes(maintenance,
                         "# host   until                  reason\n"
                         "PC02     2026-12-14T18:00:00Z   disk replaced\n"
                         "lab-*    2026-12-15T09:00:00+01:00\n"
                         "pc04     2026-12-14T07:00:00Z   over already\n"));
  const std::vector<std::string> given = {"--dir",     folder.File("log"), "--maintenance",
                                          maintenance, "--retire-after",   "30d"};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), given.begin(), given.end());
    return Watch(args, now);
  };

  const TRun status = run({"status"});
  EXPECT_EQ(status.Code, 0);
  EXPECT_NE(status.Out.find("\npc02   MAINTENANCE  1h00m"), std::string::npos) << status.Out;
  EXPECT_NE(status.Out.find("until 2026-12-14 18:00 UTC: disk replaced\n"), std::string::npos);
  EXPECT_NE(status.Out.find("\nlab-7  MAINTENANCE"), std::string::npos);
  EXPECT_NE(status.Out.find("until 2026-12-15 08:00 UTC\n"), std::string::npos);
  EXPECT_NE(status.Out.find("\npc04   SILENT"), std::string::npos);
  EXPECT_EQ(status.Out.find("pc03"), std::string::npos);
  EXPECT_NE(status.Out.find("4 hosts: 1 silent, 0 low disk, 0 cpu high, 2 maintenance, 1 ok; "
                            "1 host retired (silent past --retire-after), not listed;"),
            std::string::npos)
      << status.Out;

  const TRun check = run({"check", "--silent-critical", "2h"});
  EXPECT_EQ(check.Code, 1);  // pc04 alone: a warning
  EXPECT_EQ(check.Out.rfind("VITALCASTER WARNING - 1 of 4 hosts need attention: pc04 SILENT 1h00m "
                            "| hosts=4;;;0 silent=1;;;0",
                            0),
            0u)
      << check.Out;
  EXPECT_NE(check.Out.find(" maintenance=2;;;0 retired=1;;;0\nWARNING: pc04 SILENT 1h00m\n"
                           "OK: lab-7 MAINTENANCE (until 2026-12-15 08:00 UTC)\n"
                           "OK: pc02 MAINTENANCE (until 2026-12-14 18:00 UTC: disk replaced)\n"),
            std::string::npos)
      << check.Out;
  ASSERT_TRUE(WriteBytes(folder.File("only-planned"), "pc0* 2027-01-01T00:00:00Z\n"));
  const TRun planned = Watch({"check", "--dir", folder.File("log"), "--maintenance",
                              folder.File("only-planned"), "--retire-after", "30d"},
                             now);
  // The same fleet with another file: every pc in maintenance, lab-7 low on disk.
  EXPECT_EQ(planned.Code, 2);
  EXPECT_EQ(planned.Out.rfind("VITALCASTER CRITICAL - 1 of 4 hosts need attention: lab-7 LOW DISK "
                              "C 2.00% |",
                              0),
            0u)
      << planned.Out;

  const std::string metrics = run({"metrics"}).Out;
  for (const char* line :
       {"vitalcaster_host_state{host=\"pc02\",state=\"maintenance\"} 1\n",
        "vitalcaster_host_state{host=\"pc02\",state=\"silent\"} 0\n",
        "vitalcaster_host_state{host=\"lab-7\",state=\"low_disk\"} 0\n",
        "vitalcaster_maintenance_end_timestamp_seconds{host=\"pc02\"} 1797271200.000\n",
        "vitalcaster_host_state{host=\"pc04\",state=\"silent\"} 1\n", "vitalcaster_watch_hosts 4\n",
        "vitalcaster_watch_retired_hosts 1\n"}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(metrics.find("pc03"), std::string::npos);
  EXPECT_EQ(metrics.find("maintenance_end_timestamp_seconds{host=\"pc04\""), std::string::npos);

  const std::string page = run({"html"}).Out;
  EXPECT_EQ(page.find(">pc02<"), std::string::npos);  // needs no attention: counted
  EXPECT_NE(page.find("2 hosts in maintenance, not listed"), std::string::npos);
  EXPECT_NE(page.find("1 host retired (silent past --retire-after), not listed"),
            std::string::npos);
  const std::string all = run({"html", "--all"}).Out;
  EXPECT_NE(all.find("<span class=\"badge MAINTENANCE\">MAINTENANCE</span>"), std::string::npos);
  EXPECT_NE(all.find("until 2026-12-14 18:00 UTC: disk replaced"), std::string::npos);
  EXPECT_EQ(all.find(">pc03<"), std::string::npos);
}

// A malformed line stops every command with the line named; a missing default file is none.
TEST(Watch, AMalformedMaintenanceFileIsReported) {
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), ReportLine("pc01", 1797233326000, "")));
  const std::string file = folder.File("maintenance");
  ASSERT_TRUE(WriteBytes(file, "pc01 2027-01-01T00:00:00Z fine\n\npc02 tomorrow\n"));
  const TRun status = Watch({"status", "--dir", folder.Path(), "--maintenance", file});
  EXPECT_EQ(status.Code, 1);
  EXPECT_EQ(status.Err, "vitalcaster-watch: maintenance file " + file +
                            " line 3: 'tomorrow' is no end time (RFC 3339, such as "
                            "2027-01-05T18:00:00Z)\n");
  const TRun check = Watch({"check", "--dir", folder.Path(), "--maintenance", file});
  EXPECT_EQ(check.Code, 3);
  EXPECT_EQ(check.Out.rfind("VITALCASTER UNKNOWN - maintenance file " + file + " line 3: ", 0), 0u);
  const TRun missing =
      Watch({"status", "--dir", folder.Path(), "--maintenance", folder.File("none")});
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(missing.Err, "vitalcaster-watch: maintenance file " + folder.File("none") +
                             ": No such file or directory\n");
}

}  // namespace
