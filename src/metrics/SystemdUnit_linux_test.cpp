/*
 * Checks both mappings against tables of plain strings, so no running systemd is needed.
 */
#include "metrics/SystemdUnit_linux.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemdUnit, NamesAndStates) {
  // "my.app" gets the suffix because ".app" is no unit type: a dot alone does not make a name
  // complete.
  const std::pair<const char*, const char*> names[] = {
      {"cron", "cron.service"},         {"cron.service", "cron.service"},
      {"fstrim.timer", "fstrim.timer"}, {"getty@tty1", "getty@tty1.service"},
      {"my.app", "my.app.service"},     {".service", ".service.service"},
  };
  for (const auto& [name, unit] : names) EXPECT_EQ(SystemdUnitName(name), unit) << name;

  struct TCase {
    const char* load;
    const char* active;
    const char* word;
  };
  // A masked unit is judged by its active state, as only "not-found" makes the load state decide.
  const TCase states[] = {
      {"loaded", "active", "running"},
      {"loaded", "inactive", "stopped"},
      {"not-found", "inactive", "missing"},
      {"loaded", "failed", "failed"},
      {"loaded", "activating", "activating"},
      {"masked", "inactive", "stopped"},
      {"loaded", "", "unknown"},
  };
  for (const TCase& c : states) {
    EXPECT_EQ(SystemdServiceState(c.load, c.active), c.word) << c.load << " " << c.active;
  }
}

}  // namespace
