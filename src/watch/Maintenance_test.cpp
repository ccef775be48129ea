/*
 * Checks maintenance handling from the pattern matcher up to the file on disk. The parser and the
 * file reader are given a fixed present, kNow, so which entries still run does not depend on the
 * day the tests are run. Error messages are compared in full, so a change of wording in the parser
 * or the file reader has to be made here too.
 */
#include "watch/Maintenance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFolder.h"
#include "Watchdog.h"

namespace {

constexpr int64_t kNow = 1797233326000;  // 2026-12-14T07:28:46Z

// A pattern has to cover the whole name: "pc01" matches neither "pc011" nor "pc0". The long run of
// "a" holds no "b", so "*a*a*a*b" drives the matcher through its backtracking to the end of the
// name before it can say no.
TEST(Maintenance, HostPatterns) {
  const struct {
    const char* Pattern;
    const char* Host;
    bool Matches;
  } cases[] = {
      {"pc01", "pc01", true},
      {"pc01", "PC01", true},
      {"PC01", "pc01", true},
      {"pc01", "pc011", false},
      {"pc01", "pc0", false},
      {"pc*", "pc", true},
      {"pc*", "pc0042", true},
      {"pc*", "lab1", false},
      {"*", "anything", true},
      {"lab-?", "lab-7", true},
      {"lab-?", "lab-17", false},
      {"*-db", "eu-west-db", true},
      {"*-db", "eu-west-db2", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"", "", true},
      {"", "pc01", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Pattern) + " ~ " + c.Host);
    EXPECT_EQ(HostPatternMatches(c.Pattern, c.Host), c.Matches);
  }
}

TEST(Maintenance, EntriesStillRunning) {
  std::vector<TMaintenanceEntry> active;
  std::string error;
  ASSERT_TRUE(
      ParseMaintenance("# planned\n"
                       "\n"
                       "   \t\n"
                       "pc01 2026-12-14T18:00:00Z  disk replaced,  back Monday \r\n"
                       "lab-*\t2026-12-15T09:00:00+01:00\n"
                       "pc02 2026-12-14T07:28:46Z over at this very moment\n"
                       "pc03 2025-01-01T00:00:00Z long over\n"
                       "  # an indented comment\n"
                       "pc04 2026-12-14T07:28:46.001Z",
                       kNow, active, error))
      << error;
  // pc02 ends at kNow itself and pc03 long before it, so both are dropped; pc04, on a last line
  // without a newline, ends one millisecond later and stays.
  ASSERT_EQ(active.size(), 3u);
  EXPECT_EQ(active[0].Pattern, "pc01");
  EXPECT_EQ(active[0].UntilMs, 1797271200000);
  // The blanks around the reason and the carriage return are trimmed, the double space inside it
  // is not.
  EXPECT_EQ(active[0].Reason, "disk replaced,  back Monday");
  EXPECT_EQ(active[1].Pattern, "lab-*");
  // 09:00 at +01:00 is 08:00 UTC, 88,274 seconds after kNow; ignoring the offset would give an
  // hour more.
  EXPECT_EQ(active[1].UntilMs, 1797321600000);
  EXPECT_EQ(active[1].Reason, "");
  EXPECT_EQ(active[2].Pattern, "pc04");
  EXPECT_EQ(active[2].UntilMs, kNow + 1);
}

TEST(Maintenance, MalformedLinesAreNamed) {
  const struct {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"pc01\n", "line 1: no end time after 'pc01' (HOST UNTIL [REASON])"},
      {"# fine\npc01 2027-01-01T00:00:00Z\npc02 tomorrow back\n",
       "line 3: 'tomorrow' is no end time (RFC 3339, such as 2027-01-05T18:00:00Z)"},
      {"pc01 2027-01-01\n",
       "line 1: '2027-01-01' is no end time (RFC 3339, such as 2027-01-05T18:00:00Z)"},
      {"pc01 2027-01-01 00:00:00Z\n",
       "line 1: '2027-01-01' is no end time (RFC 3339, such as 2027-01-05T18:00:00Z)"},
      {"pc01 2027-13-01T00:00:00Z\n",
       "line 1: '2027-13-01T00:00:00Z' is no end time (RFC 3339, such as 2027-01-05T18:00:00Z)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    std::vector<TMaintenanceEntry> active;
    std::string error;
    EXPECT_FALSE(ParseMaintenance(c.Text, kNow, active, error));
    EXPECT_EQ(error, c.Error);
  }
}

// The entry that ends last stands between two that end sooner, so taking simply the first or the
// last match would fail here. pc02 matches the fleet pattern alone, and lab1 matches nothing.
TEST(Maintenance, TheEntryThatEndsLastCounts) {
  std::vector<TMaintenanceEntry> active;
  std::string error;
  ASSERT_TRUE(
      ParseMaintenance("pc* 2026-12-15T00:00:00Z fleet\n"
                       "pc01 2026-12-20T00:00:00Z pc01 longer\n"
                       "pc01 2026-12-16T00:00:00Z pc01 shorter\n",
                       kNow, active, error));
  ASSERT_NE(MaintenanceFor(active, "PC01"), nullptr);
  EXPECT_EQ(MaintenanceFor(active, "PC01")->Reason, "pc01 longer");
  ASSERT_NE(MaintenanceFor(active, "pc02"), nullptr);
  EXPECT_EQ(MaintenanceFor(active, "pc02")->Reason, "fleet");
  EXPECT_EQ(MaintenanceFor(active, "lab1"), nullptr);
}

TEST(Maintenance, TheFile) {
  TTempFolder folder;
  std::vector<TMaintenanceEntry> active;
  std::string error;
  const std::string missing = folder.File("none");
  // The same missing path is asked for twice: optional, it means no maintenance; required, it is
  // an error.
  EXPECT_TRUE(ReadMaintenanceFile(missing, false, kNow, active, error));  // the default, absent
  EXPECT_TRUE(active.empty());
  EXPECT_FALSE(ReadMaintenanceFile(missing, true, kNow, active, error));
  EXPECT_EQ(error, "maintenance file " + missing + ": No such file or directory");

  const std::string file = folder.File("maintenance");
  ASSERT_TRUE(WriteBytes(file, "pc01 2027-01-01T00:00:00Z\n"));
  EXPECT_TRUE(ReadMaintenanceFile(file, true, kNow, active, error)) << error;
  EXPECT_EQ(active.size(), 1u);
  // With its newline this is 1,048,577 bytes, one over the limit. It is a single comment line that
  // would parse without error, so only the size can refuse it.
  ASSERT_TRUE(WriteBytes(file, std::string(1 << 20, '#') + "\n"));
  EXPECT_FALSE(ReadMaintenanceFile(file, true, kNow, active, error));
  EXPECT_EQ(error, "maintenance file " + file + ": larger than 1 MiB");
  // A directory can be opened for reading, so it is the file type check that refuses it. Being
  // optional excuses only a missing file, not one of the wrong kind.
  EXPECT_FALSE(ReadMaintenanceFile(folder.Path(), false, kNow, active, error));
  EXPECT_EQ(error, "maintenance file " + folder.Path() + ": not a regular file");

  // A FIFO in its place: refused at once, not waited on for a writer. Opened without
  // O_NONBLOCK, the read would hang; the watchdog turns that into a failure.
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The lambda copies the path and keeps its own list and error text, so a call that outlasts the
  // five seconds would touch none of this test's variables.
  const std::optional<std::string> answer = ResultWithinSafetyLimit<std::string>(
      [fifo] {
        std::vector<TMaintenanceEntry> entries;
        std::string text;
        return ReadMaintenanceFile(fifo, true, kNow, entries, text) ? std::string("read") : text;
      },
      std::chrono::seconds(5));
  ASSERT_TRUE(answer.has_value()) << "reading a FIFO did not return";
  EXPECT_EQ(*answer, "maintenance file " + fifo + ": not a regular file");
}

}  // namespace
