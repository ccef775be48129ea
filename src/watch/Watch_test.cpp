#include "watch/Watch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "TempFolder.h"
#include "WatchLines.h"

namespace {

struct TRun {
  int Code;
  std::string Out;
  std::string Err;
};

TRun Watch(const std::vector<std::string>& args, int64_t now_ms = 0) {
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

}  // namespace
