#pragma once

#include <array>
#include <cstdint>

// One drive letter's measurement. A valid entry may have TotalGB 0 (a volume under 1 GiB, or
// one whose size could not be read).
struct TVolumeUsage {
  char Letter = 'A';    // 'A' to 'Z'
  bool Valid = false;   // holds a measured volume and is reported
  int32_t TotalGB = 0;  // whole GiB (2^30 bytes), rounded toward zero
  int32_t FreeGB = 0;   // whole GiB of total free space, rounded toward zero

  bool operator==(const TVolumeUsage&) const = default;
};

inline constexpr int kVolumeLetterCount = 26;

// The entries for the letters A to Z, in that order.
using TVolumeTable = std::array<TVolumeUsage, kVolumeLetterCount>;

// 26 entries with their letters set, not valid, sizes 0.
inline TVolumeTable EmptyVolumeTable() {
  TVolumeTable table{};
  for (int i = 0; i < kVolumeLetterCount; ++i) table[i].Letter = static_cast<char>('A' + i);
  return table;
}
