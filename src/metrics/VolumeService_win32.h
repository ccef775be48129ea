#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "metrics/VolumeService.h"

// The storage device descriptor as IOCTL_STORAGE_QUERY_PROPERTY returns it (the published
// STORAGE_DEVICE_DESCRIPTOR at the start of the buffer). Zeroed before each query, so a
// descriptor too short to reach a field reads that field as 0.
struct TStorageDescriptor {
  static constexpr size_t kSize = 1024;
  static constexpr size_t kRemovableMediaOffset = 10;  // after Version, Size, DeviceType(Modifier)

  std::array<uint8_t, kSize> Bytes{};

  // The system gives 0 or 1; only 1 counts as removable.
  TRemovableMedia RemovableMedia() const {
    return Bytes[kRemovableMediaOffset] == 1 ? TRemovableMedia::Yes : TRemovableMedia::No;
  }
};

// The device of a drive letter (either case), opened for its descriptor: "\\.\c:", the letter
// in lower case.
std::wstring DevicePathOf(char letter);

// The path of a drive letter (either case) for the free-space query: "C:", the letter in upper
// case, no backslash.
std::wstring RootPathOf(char letter);
