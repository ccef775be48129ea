#include "watch/RunLimit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

void WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

// The child's output, held until it ends (a run cut off at the limit shows nothing of it).
// Its exit status, or none at the limit.
std::optional<int> AwaitChild(pid_t child, int from_child, int64_t ms, std::string& output) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(ms);
  bool open = true;
  for (;;) {
    int status = 0;
    if (!open && waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : std::optional<int>(128 + WTERMSIG(status));
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{from_child, POLLIN, 0};
    // Once the output is closed, the child is ending: look again soon.
    const int waited =
        poll(open ? &ready : nullptr, open ? 1 : 0, open ? static_cast<int>(left.count()) : 10);
    if (waited < 0 && errno != EINTR) return std::nullopt;
    if (waited <= 0 || !open) continue;
    char buffer[65536];
    const ssize_t got = read(from_child, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      open = false;
    }
  }
}

}  // namespace

void TChildRunLimit::Start(int64_t ms, std::string text, int code) {
  fflush(stdout);  // nothing written so far is written twice
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;  // unbounded rather than not run at all
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return;
  }
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);  // dup2 clears close-on-exec of the copy
    close(ends[0]);
    close(ends[1]);
    return;
  }
  close(ends[1]);
  std::string output;
  const std::optional<int> status = AwaitChild(child, ends[0], ms, output);
  if (!status) {
    kill(child, SIGKILL);
    WriteAll(text);
    _exit(code);
  }
  WriteAll(output);
  _exit(*status);
}
