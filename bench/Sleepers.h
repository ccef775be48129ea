#pragma once

// Sleeping child processes for the benchmarks that need a machine with many processes. They die
// with the benchmark, however it ends (PR_SET_PDEATHSIG), and are killed when the set shrinks.

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <vector>

class TSleepers {
 public:
  TSleepers() = default;
  TSleepers(const TSleepers&) = delete;
  TSleepers& operator=(const TSleepers&) = delete;
  ~TSleepers() { Resize(0); }

  void Resize(size_t count) {
    while (pids_.size() > count) {
      kill(pids_.back(), SIGKILL);
      waitpid(pids_.back(), nullptr, 0);
      pids_.pop_back();
    }
    const pid_t parent = getpid();
    while (pids_.size() < count) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        for (;;) pause();
      }
      if (pid < 0) break;
      pids_.push_back(pid);
    }
  }

  size_t Count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

inline bool IsProcessName(const char* name) {
  uint32_t id = 0;
  const char* end = name + std::char_traits<char>::length(name);
  auto [last, error] = std::from_chars(name, end, id);
  return error == std::errc() && last == end;
}

// The processes running now: the numeric entries of /proc.
inline size_t CountProcesses() {
  size_t count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = readdir(proc)) count += IsProcessName(entry->d_name);
  closedir(proc);
  return count;
}
