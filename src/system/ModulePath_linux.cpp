#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "system/ModulePath.h"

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

std::string ModulePath() {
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
