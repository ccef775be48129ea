#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

// Owns one POSIX file descriptor (negative: none) and closes it.
class TUniqueFd {
 public:
  explicit TUniqueFd(int fd) : Fd(fd) {}
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;
  ~TUniqueFd() {
    if (Fd >= 0) close(Fd);
  }
  int Get() const { return Fd; }

 private:
  int Fd;
};

// The whole content of a (small) file; false when it cannot be opened or read.
inline bool ReadWholeFile(const std::string& path, std::string& text) {
  text.clear();
  const TUniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(file.Get(), buffer, sizeof buffer);
    if (count < 0) return false;
    if (count == 0) return true;
    text.append(buffer, static_cast<size_t>(count));
  }
}
