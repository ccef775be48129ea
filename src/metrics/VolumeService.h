#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The storage device descriptor as IOCTL_STORAGE_QUERY_PROPERTY returns it (the published
// STORAGE_DEVICE_DESCRIPTOR at the start of the buffer). Zeroed before each query, so a
// descriptor too short to reach a field reads that field as 0.
struct TStorageDescriptor {
  static constexpr size_t kSize = 1024;
  static constexpr size_t kRemovableMediaOffset = 10;  // after Version, Size, DeviceType(Modifier)

  std::array<uint8_t, kSize> Bytes{};

  uint8_t RemovableMedia() const { return Bytes[kRemovableMediaOffset]; }
};

// GetDiskFreeSpaceExW's three counts.
struct TDiskSpace {
  uint64_t FreeBytesAvailable = 0;  // to the caller, under any quota
  uint64_t TotalBytes = 0;
  uint64_t TotalFreeBytes = 0;
};

// What the volume survey needs from the platform.
class IVolumeService {
 public:
  virtual ~IVolumeService() = default;
  // Bit 0 stands for drive A, bit 25 for Z.
  virtual uint32_t GetLogicalDrives() = 0;
  // Reads the descriptor of the storage device at devicePath (such as "\\.\c:") into
  // descriptor, which the caller zeroed. False when the device cannot be opened or queried.
  virtual bool ReadStorageDescriptor(const std::string& devicePath,
                                     TStorageDescriptor& descriptor) = 0;
  // The space of the volume at rootPath (such as "C:"). False when it cannot be read.
  virtual bool GetDiskFreeSpace(const std::string& rootPath, TDiskSpace& space) = 0;
};

// The platform's own volume services (VolumeService_linux.cpp, VolumeService_win32.cpp).
std::unique_ptr<IVolumeService> CreateSystemVolumeService();
