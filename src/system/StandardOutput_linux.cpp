#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/CodePage.h"
#include "system/StandardOutput.h"

void PrepareStandardOutput() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int null_fd = open("/dev/null", O_RDWR);
      if (null_fd > 2) close(null_fd);  // fd was taken meanwhile; nothing to reserve
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

void WriteStandardOutputLine(std::string_view utf8_line) {
  const std::string bytes = Utf8ToAnsi(utf8_line) + "\r\n";
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // no usable output: the line is dropped
    written += static_cast<size_t>(n);
  }
}
