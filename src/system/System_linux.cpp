#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "core/FormatSettings.h"
#include "system/CodePage.h"
#include "system/System.h"

namespace {

// proc(5): once the program file is replaced or removed (a package upgrade under a running
// window), the link reads "<path> (deleted)"; the settings still belong beside <path>.
std::string WithoutDeletedMark(std::string path) {
  constexpr std::string_view kMark = " (deleted)";
  struct stat info {};
  if (path.size() > kMark.size() && path.ends_with(kMark) && stat(path.c_str(), &info) != 0) {
    path.resize(path.size() - kMark.size());
  }
  return path;
}

}  // namespace

void PrepareStandardOutput() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int null_fd = open("/dev/null", O_RDWR);
      if (null_fd > 2) close(null_fd);  // fd was taken meanwhile; nothing to reserve
    }
  }
  signal(SIGPIPE, SIG_IGN);
}

namespace {

class TLinuxSystem final : public TSystem {
 public:
  TLinuxSystem(std::chrono::steady_clock::time_point startup, TCodePage& code_page)
      : startup_(startup), code_page_(code_page) {}

  std::string ModulePath() override {
    // The kernel keeps the executable's path with every symbolic link resolved, so a program
    // started through /usr/bin/vitalcaster -> /opt/vitalcaster/vitalcaster reports the latter.
    std::string path(256, '\0');
    for (;;) {
      const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
      if (length < 0) return {};
      if (static_cast<size_t>(length) < path.size()) {
        path.resize(static_cast<size_t>(length));
        return WithoutDeletedMark(path);
      }
      path.resize(path.size() * 2);
    }
  }

  std::string ComputerName() override {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
    std::string host(name);
    if (const size_t dot = host.find('.'); dot != std::string::npos) host.resize(dot);
    return code_page_.AnsiToUtf8(host);
  }

  TClockReading ReadLocalClock() override { return LocalClockNow(); }
  TClockReading ReadUtcClock() override { return UtcClockNow(); }

  void WriteLine(std::string_view utf8_line) override {
    const std::string bytes = code_page_.Utf8ToAnsi(utf8_line) + "\r\n";
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // no usable output: the line is dropped
      written += static_cast<size_t>(n);
    }
  }

  std::chrono::steady_clock::time_point SteadyNow() override {
    return std::chrono::steady_clock::now();
  }
  std::chrono::milliseconds SinceStartup() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyNow() - startup_);
  }

  const std::string& DecimalSeparator() override {
    if (!decimal_separator_) decimal_separator_ = UserDecimalSeparator();
    return *decimal_separator_;
  }

  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

 private:
  std::chrono::steady_clock::time_point startup_;
  TCodePage& code_page_;
  std::optional<std::string> decimal_separator_;
};

}  // namespace

std::unique_ptr<TSystem> MakeSystem(std::chrono::steady_clock::time_point startup,
                                    TCodePage& code_page) {
  return std::make_unique<TLinuxSystem>(startup, code_page);
}
