#include <limits.h>
#include <unistd.h>

#include "system/CodePage.h"
#include "system/ComputerName.h"

std::string GetLocalComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
  std::string host(name);
  if (const size_t dot = host.find('.'); dot != std::string::npos) host.resize(dot);
  return AnsiToUtf8(host);
}
