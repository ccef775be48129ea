#include "metrics/StatfsInChild_linux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "system/CloseDescriptors_linux.h"
#include "system/UniqueFd_linux.h"

namespace {

// What the child of StatfsInChild hands back.
struct TStatfsAnswer {
  bool Read = false;
  struct statfs Status {};
};

// Fills `answer` as far as `fd` gives it; false when the child left without a whole answer.
bool ReadAnswer(int fd, TStatfsAnswer& answer) {
  auto* bytes = reinterpret_cast<char*>(&answer);
  size_t got = 0;
  while (got < sizeof answer) {
    const ssize_t n = read(fd, bytes + got, sizeof answer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return answer.Read;
}

}  // namespace

bool StatfsInChild(const char* path, struct statfs& status) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const TUniqueFd answers(ends[0]);
  TUniqueFd child_end(ends[1]);
  const pid_t child = fork();
  if (child == 0) {
    const int out = ends[1];
    CloseDescriptorsExcept(out);
    TStatfsAnswer answer;
    answer.Read = statfs(path, &answer.Status) == 0;
    const ssize_t written = write(out, &answer, sizeof answer);
    _exit(written == static_cast<ssize_t>(sizeof answer) ? 0 : 1);
  }
  child_end.Close();
  if (child < 0) return false;
  TStatfsAnswer answer;
  const bool read = ReadAnswer(answers.Get(), answer);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (read) status = answer.Status;
  return read;
}
