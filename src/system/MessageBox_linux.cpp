#include <cstdio>
#include <string>

#include "system/MessageBox_platform.h"

void ShowPlatformMessageBox(std::string_view text, std::string_view caption) {
  std::string line(caption);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
