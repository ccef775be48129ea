#include "system/CloseDescriptors_linux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// In a child: open descriptors low and high, close all but one, and exit with how many others
// are still open (0 is the only right answer).
int StillOpenAfterClosing(bool try_close_range) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<int> opened;
    for (int i = 0; i < 5; ++i) opened.push_back(open("/dev/null", O_RDONLY));
    opened.push_back(dup2(opened.front(), 900));  // far above the others
    const int keep = opened[2];
    CloseDescriptorsExcept(keep, try_close_range);
    int still_open = fcntl(keep, F_GETFD) == -1 ? 100 : 0;  // the kept one must stay
    for (int fd = 0; fd < 1024; ++fd) {
      if (fd != keep && fcntl(fd, F_GETFD) != -1) ++still_open;
    }
    _exit(still_open);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(CloseDescriptorsExcept, OnlyTheKeptDescriptorStaysWithOrWithoutCloseRange) {
  EXPECT_EQ(StillOpenAfterClosing(true), 0);
  EXPECT_EQ(StillOpenAfterClosing(false), 0);  // a kernel older than close_range
}

}  // namespace
