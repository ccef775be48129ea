#include <dirent.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "metrics/ProcessTimes.h"

// The Linux process services keep each process's stat file open between samples: checked
// against the processes of this test, which it starts, ends and (where it may) brings back
// under an id it chooses.

namespace {

uint64_t TotalTime(const TProcessTimesRec& times) {
  return FileTimeCount(times.KernelTime) + FileTimeCount(times.UserTime);
}

// The process's times as the services read them now; false when it cannot be opened.
bool ReadTimes(TProcessTimes& services, pid_t pid, uint64_t& total) {
  const std::unique_ptr<TOpenedProcess> process = services.OpenProcess(static_cast<uint32_t>(pid));
  TProcessTimesRec times;
  if (!process || !process->GetProcessTimes(times)) return false;
  total = TotalTime(times);
  return true;
}

int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(fds)) count += entry->d_name[0] != '.';
  closedir(fds);
  return count - 1;  // the listing's own
}

// Children that sleep until they are ended; the destructor ends and reaps those left.
class TChildren {
 public:
  ~TChildren() {
    while (!pids_.empty()) End(pids_.back());
  }
  // busy: the child first spends that much processor time.
  pid_t Start(std::chrono::milliseconds busy = std::chrono::milliseconds(0)) {
    const pid_t pid = fork();
    if (pid == 0) Sleep(busy);
    if (pid > 0) pids_.push_back(pid);
    return pid;
  }
  // A child under the given id (clone3 with set_tid); -1 with errno when that is not allowed.
  pid_t StartAs(pid_t id) {
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<uintptr_t>(&id);
    args.set_tid_size = 1;
    const auto pid = static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof args));
    if (pid == 0) Sleep(std::chrono::milliseconds(0));
    if (pid > 0) pids_.push_back(pid);
    return pid;
  }
  void End(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::erase(pids_, pid);
  }

 private:
  [[noreturn]] static void Sleep(std::chrono::milliseconds busy) {
    timespec used{};
    do {
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    } while (used.tv_sec * 1000 + used.tv_nsec / 1000000 < busy.count());
    for (;;) pause();
  }
  std::vector<pid_t> pids_;
};

// Reads the child's times until its busy start shows (150 ms); false when it never does.
bool ReadAfterBusyStart(TProcessTimes& services, pid_t pid, uint64_t& total) {
  total = 0;
  for (int i = 0; i < 100 && total < 1'500'000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ReadTimes(services, pid, total)) return false;
  }
  return total >= 1'500'000;
}

TEST(ProcessTimesOnLinux, EndedProcessAnswersNothingThoughItsFileWasKept) {
  TChildren children;
  const pid_t pid = children.Start();
  const std::unique_ptr<TProcessTimes> services = MakeProcessTimes();
  uint64_t total = 0;
  ASSERT_TRUE(ReadTimes(*services, pid, total));
  children.End(pid);
  EXPECT_FALSE(ReadTimes(*services, pid, total));
}

TEST(ProcessTimesOnLinux, KeptFileFollowsItsIdToTheProcessThatHasItNow) {
  TChildren children;
  const pid_t id = children.Start(std::chrono::milliseconds(200));
  const std::unique_ptr<TProcessTimes> services = MakeProcessTimes();
  uint64_t ended = 0;
  ASSERT_TRUE(ReadAfterBusyStart(*services, id, ended));
  children.End(id);
  // A new process under the same id, while the services still keep the ended one's file.
  if (children.StartAs(id) < 0) {
    GTEST_SKIP() << "no process under a chosen id here (clone3 with set_tid): "
                 << std::strerror(errno);
  }
  uint64_t younger = 0, fresh = 0;
  ASSERT_TRUE(ReadTimes(*services, id, younger));
  ASSERT_TRUE(ReadTimes(*MakeProcessTimes(), id, fresh));
  EXPECT_LT(younger, ended);  // the new process's times, which are smaller: they went back
  EXPECT_NEAR(static_cast<double>(younger), static_cast<double>(fresh), 100'000);  // a tick
}

TEST(ProcessTimesOnLinux, FilesOfProcessesNoLongerListedAreClosed) {
  const std::unique_ptr<TProcessTimes> services = MakeProcessTimes();
  const int before = OpenDescriptors();
  TChildren children;
  std::vector<pid_t> pids;
  for (int i = 0; i < 20; ++i) pids.push_back(children.Start());
  uint64_t total = 0;
  for (const pid_t pid : pids) ASSERT_TRUE(ReadTimes(*services, pid, total));
  EXPECT_EQ(OpenDescriptors(), before + 20);

  for (int i = 0; i < 10; ++i) children.End(pids[i]);
  std::vector<uint32_t> ids;
  ASSERT_TRUE(services->ListProcessIds(ids));
  EXPECT_EQ(OpenDescriptors(), before + 10);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST(ProcessTimesOnLinux, KeptFilesLeaveRoomForEverythingElse) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int before = OpenDescriptors();
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(before) + 300;
  ASSERT_LE(low.rlim_cur, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  {
    const std::unique_ptr<TProcessTimes> services = MakeProcessTimes();
    TChildren children;
    std::vector<pid_t> pids;
    for (int i = 0; i < 150; ++i) pids.push_back(children.Start());
    uint64_t total = 0;
    for (const pid_t pid : pids) EXPECT_TRUE(ReadTimes(*services, pid, total)) << pid;
    // Every process is read, yet at least 200 descriptors stay free for the rest.
    EXPECT_GE(static_cast<int>(low.rlim_cur) - OpenDescriptors(), 200);
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

}  // namespace
