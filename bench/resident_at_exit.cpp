// Where a program's resident memory lies when it ends: runs COMMAND under ptrace, stops it at
// its exit (PTRACE_EVENT_EXIT, before the kernel takes its memory down) and reads its
// /proc/PID/smaps there, from outside, so nothing is added to the program or its pages.
//
//   resident_at_exit COMMAND [ARG ...]
//
// Prints one line of "name=KB" pairs: the resident pages of the program's own file, the C
// library, the dynamic loader, other files, the heap, the stack and other anonymous memory, the
// total, the peak (VmHWM) and the minor page faults. The command's output goes to /dev/null.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string Group(const std::string& path, const std::string& program) {
  if (path == program) return "program";
  if (path.find("/libc.so") != std::string::npos) return "libc";
  if (path.find("/ld-linux") != std::string::npos) return "ld.so";
  if (path == "[heap]") return "heap";
  if (path == "[stack]") return "stack";
  if (path.empty() || path[0] == '[') return "anon";  // also [vdso], [vvar]
  return "files";
}

// Resident KB per group, from smaps.
std::map<std::string, long> ResidentByGroup(pid_t pid, const std::string& program) {
  std::map<std::string, long> groups;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line, group;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first.find('-') != std::string::npos && first.back() != ':') {
      std::string perms, offset, device, inode, path;
      fields >> perms >> offset >> device >> inode;
      std::getline(fields >> std::ws, path);
      group = Group(path, program);
    } else if (first == "Rss:") {
      long kb = 0;
      fields >> kb;
      groups[group] += kb;
    }
  }
  return groups;
}

long StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0)
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return 0;
}

long MinorFaults(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 10; ++i) fields >> field;  // field 10 is minflt
  return std::strtol(field.c_str(), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: resident_at_exit COMMAND [ARG ...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // its SIGSTOP
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  char program[4096] = {};
  while (waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) return 1;  // ended without the stop
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) break;
    int signal = WIFSTOPPED(status) ? WSTOPSIG(status) : 0;
    if (signal == SIGTRAP) {
      signal = 0;  // the stop after execve: the program's file is known from here on
      const std::string link = "/proc/" + std::to_string(pid) + "/exe";
      readlink(link.c_str(), program, sizeof program - 1);
    }
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  const std::map<std::string, long> groups = ResidentByGroup(pid, program);
  long total = 0;
  for (const auto& [name, kb] : groups) {
    std::printf("%s=%ld ", name.c_str(), kb);
    total += kb;
  }
  std::printf("total=%ld peak=%ld faults=%ld\n", total, StatusField(pid, "VmHWM"),
              MinorFaults(pid));
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  waitpid(pid, &status, 0);
  return 0;
}
