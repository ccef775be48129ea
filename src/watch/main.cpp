// vitalcaster-watch: the receiving side. Everything but the process's edges is in RunWatch.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "watch/Watch.h"

namespace {

// Standard output as the commands write it, piece by piece (stdio buffers it).
class TStandardOut final : public TTextOut {
 public:
  void Write(std::string_view text) override {
    if (!text.empty()) fwrite(text.data(), 1, text.size(), stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  TStandardOut out;
  std::string err;
  TChildRunLimit limit;
  const int code = RunWatch(args, now_ms, isatty(STDOUT_FILENO) == 1, out, err, &limit);
  if (!err.empty()) fwrite(err.data(), 1, err.size(), stderr);
  return fflush(stdout) == 0 && ferror(stdout) == 0 ? code : 1;
}
