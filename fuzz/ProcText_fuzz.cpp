// The readers of /proc texts take whatever the kernel (or a hostile mount name) puts there.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "metrics/MountTable.h"
#include "metrics/ProcStatText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TTickPair ticks;
  ParseProcessStat(text, ticks);
  ParseSystemStat(text, ticks);
  const TVolumeLetters letters = AssignVolumeLetters(text);
  for (const auto& volume : letters) {
    if (volume && volume->MountPath.empty()) __builtin_trap();  // every volume has a path
  }
  return 0;
}
