#include "watch/RunLimit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "watch/CheckCommand.h"
#include "watch/Commands.h"

namespace {

struct TChildRun {
  std::optional<int> Code;  // none: killed at the safety limit, or not ended by exit
  std::string Out;
};

// Runs `action` in a child whose standard output the test reads. A child still running after
// 10 s is killed, so a limit that does not end the run fails the test within seconds.
TChildRun InChildWithOutput(const std::function<int()>& action) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    _exit(action());
  }
  close(pipe_fds[1]);
  TChildRun run;
  for (int waited = 0; child > 0 && waited < 1000; ++waited) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFEXITED(status)) run.Code = WEXITSTATUS(status);
      char buffer[4096];
      for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        run.Out.append(buffer, n);
      close(pipe_fds[0]);
      return run;
    }
    usleep(10000);
  }
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  close(pipe_fds[0]);
  return run;
}

// A fleet folder that never answers (a hung network file system): the read blocks in the
// kernel on a pipe nobody writes.
bool BlockingRead(const std::vector<std::string>&, int64_t, const TStateRules&, TFleet&,
                  std::string&) {
  int never[2];
  if (pipe(never) != 0) return false;
  char byte = 0;
  return read(never[0], &byte, 1) > 0;
}

bool BusyHost(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules&,
              TFleet& fleet, std::string&) {
  fleet = TFleet{};
  fleet.Dir = dirs.front();
  fleet.NowMs = now_ms;
  THostStatus host;
  host.FileHost = "pc01";
  host.State = THostState::CpuHigh;
  host.HasReport = true;
  host.Latest.CpuLoad = 95;
  fleet.Hosts.push_back(host);
  return true;
}

TWatchOptions CheckOptions(int64_t timeout_ms) {
  TWatchOptions options;
  std::string error;
  EXPECT_TRUE(
      ParseWatchOptions({"check", "--dir", "/srv/hung", "--dir", "/srv/failover", "-t", "1"},
                        WatchCommands(), options, error));
  options.TimeoutMs = timeout_ms;
  return options;
}

TEST(RunLimit, ACheckThatBlocksAnswersUnknownAtItsTimeout) {
  const TChildRun run = InChildWithOutput([] {
    TChildRunLimit limit;
    TStringOut out;
    std::string err;
    TRunContext context{0, false, out, err, &limit};
    RunCheckWith(CheckOptions(200), context, BlockingRead);
    return 0;  // never: the read blocks for ever
  });
  EXPECT_EQ(run.Code, kPluginUnknown);
  EXPECT_EQ(run.Out,
            "VITALCASTER UNKNOWN - no answer within the timeout of 200ms (reading /srv/hung, "
            "/srv/failover)\n");
}

// In time, the limit stays silent: the run's own answer and exit status (WARNING here), once.
TEST(RunLimit, ACheckInTimeIsAnsweredOnceWithItsOwnCode) {
  const TChildRun run = InChildWithOutput([] {
    TChildRunLimit limit;
    TStringOut out;
    std::string err;
    TRunContext context{0, false, out, err, &limit};
    const int code = RunCheckWith(CheckOptions(5'000), context, BusyHost);
    return write(STDOUT_FILENO, out.Text.data(), out.Text.size()) > 0 ? code : 9;
  });
  EXPECT_EQ(run.Code, kPluginWarning);
  EXPECT_EQ(run.Out.rfind("VITALCASTER WARNING - 1 of 1 hosts need attention: pc01 CPU HIGH", 0),
            0u)
      << run.Out;
  EXPECT_EQ(run.Out.find("VITALCASTER", 1), std::string::npos) << run.Out;
}

}  // namespace
