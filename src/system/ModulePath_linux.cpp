#include <unistd.h>

#include <string>

#include "system/ModulePath.h"

std::string ModulePath() {
  // The kernel keeps the executable's path with every symbolic link resolved, so a program
  // started through /usr/bin/vitalcaster -> /opt/vitalcaster/vitalcaster reports the latter.
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}
