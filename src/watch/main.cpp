// vitalcaster-watch: the receiving side. Everything but the process's edges is in RunWatch.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "watch/Watch.h"

namespace {

void WriteAll(FILE* stream, const std::string& text) {
  if (!text.empty()) fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  std::string out, err;
  const int code = RunWatch(args, now_ms, isatty(STDOUT_FILENO) == 1, out, err);
  WriteAll(stdout, out);
  WriteAll(stderr, err);
  return fflush(stdout) == 0 ? code : 1;
}
