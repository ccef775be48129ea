/*
 * Checks how the setting is split into names, and how a survey joins those names with the answers
 * of a fake manager, including one that holds its answer back.
 */
#include "metrics/ServiceState.h"

#include <gtest/gtest.h>

#include "FakeServiceManager.h"

namespace {

TEST(ServiceState, WatchedNamesFromTheSetting) {
  struct TCase {
    const char* setting;
    std::vector<std::string> names;
  };
  // The list from a to r has 18 names, so it is cut after p, the sixteenth. A space inside a name
  // stays; only the ends are trimmed.
  const TCase cases[] = {
      {"", {}},
      {" , ,", {}},
      {"Spooler", {"Spooler"}},
      {" Spooler , W32Time,,cron.service ", {"Spooler", "W32Time", "cron.service"}},
      {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"}},
      {"Print Spooler", {"Print Spooler"}},
      {"cron, ssh,cron , Cron", {"cron", "ssh", "Cron"}},  // repeats once; case is the manager's
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(WatchedServiceNames(c.setting), c.names);
  }
}

TEST(ServiceState, SurveyAsksOnceAndKeepsTheOrder) {
  TFakeServiceManager manager;
  manager.States = {{"cron", "running"}, {"ssh", "stopped"}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The order is the setting's, not that of the fake's table, and "nosuch" is not in that table.
  const std::vector<TServiceState> expected = {
      {"ssh", "stopped"}, {"nosuch", "missing"}, {"cron", "running"}};
  EXPECT_EQ(SurveyServices(manager, "ssh, nosuch, cron", deadline), expected);
  // Three names make one entry, so they were asked in a single call.
  ASSERT_EQ(manager.Asked.size(), 1u);
  EXPECT_TRUE(SurveyServices(manager, " , ", deadline).empty());
  EXPECT_EQ(manager.Asked.size(), 1u);  // no names: the manager is not asked
}

// A manager that does not answer costs the report its limit, no more: every service unknown.
TEST(ServiceState, AManagerThatDoesNotAnswerGivesUnknown) {
  TFakeServiceManager manager;
  manager.States = {{"cron", "running"}};
  manager.Hold = true;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<TServiceState> expected = {{"cron", "unknown"}, {"ssh", "unknown"}};
  // "ssh" is not in the fake's table, yet it is "unknown" and not "missing": the words come from
  // the timeout, not from the manager.
  EXPECT_EQ(SurveyServices(manager, "cron,ssh", start + std::chrono::milliseconds(50)), expected);
  EXPECT_LT(std::chrono::steady_clock::now() - start, TGate::kSafetyLimit);
}

}  // namespace
