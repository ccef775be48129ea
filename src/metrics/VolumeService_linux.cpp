#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "metrics/MountTable.h"
#include "metrics/UniqueFd_linux.h"
#include "metrics/VolumeService.h"

// Drive letters stand for mounted volumes: the mount table decides which volume has which
// letter, sysfs says whether its disk has removable media, statvfs gives its sizes.

namespace {

// The letter of "\\.\x:" or "X:" as an index 0 to 25; -1 for anything else.
int LetterIndex(const std::string& path) {
  const std::string_view text =
      std::string_view(path).starts_with("\\\\.\\") ? std::string_view(path).substr(4) : path;
  if (text.size() != 2 || text[1] != ':') return -1;
  const char letter = static_cast<char>(text[0] | 0x20);
  return letter >= 'a' && letter <= 'z' ? letter - 'a' : -1;
}

// The block device behind a volume: the mount table's device number, or for filesystems that
// report a number of their own (btrfs) the device file's.
bool BlockDevice(const TMountedVolume& volume, std::string& sysfsPath) {
  uint32_t major = volume.Major, minor = volume.Minor;
  struct stat device {};
  if (major == 0 && stat(volume.Source.c_str(), &device) == 0 && S_ISBLK(device.st_mode)) {
    major = gnu_dev_major(device.st_rdev);
    minor = gnu_dev_minor(device.st_rdev);
  }
  if (major == 0) return false;
  sysfsPath = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  return true;
}

// sysfs keeps "removable" on the whole disk; a partition's is its parent's.
bool ReadRemovable(const std::string& sysfsPath, uint8_t& removable) {
  std::string text;
  const bool partition = ReadWholeFile(sysfsPath + "/partition", text);
  if (!ReadWholeFile(sysfsPath + (partition ? "/../removable" : "/removable"), text)) return false;
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return false;
  removable = static_cast<uint8_t>(text[0] - '0');
  return true;
}

class TLinuxVolumeService final : public IVolumeService {
 public:
  uint32_t GetLogicalDrives() override {
    std::string mountInfo;
    if (!ReadWholeFile("/proc/self/mountinfo", mountInfo)) mountInfo.clear();
    Letters = AssignVolumeLetters(mountInfo);
    uint32_t mask = 0;
    for (size_t i = 0; i < Letters.size(); ++i) {
      if (Letters[i]) mask |= 1u << i;
    }
    return mask;
  }

  bool ReadStorageDescriptor(const std::string& devicePath,
                             TStorageDescriptor& descriptor) override {
    const TMountedVolume* volume = Find(devicePath);
    std::string sysfsPath;
    uint8_t removable = 0;
    if (volume == nullptr || !BlockDevice(*volume, sysfsPath) ||
        !ReadRemovable(sysfsPath, removable)) {
      return false;
    }
    descriptor.Bytes[TStorageDescriptor::kRemovableMediaOffset] = removable;
    return true;
  }

  bool GetDiskFreeSpace(const std::string& rootPath, TDiskSpace& space) override {
    const TMountedVolume* volume = Find(rootPath);
    struct statvfs status {};
    if (volume == nullptr || statvfs(volume->MountPath.c_str(), &status) != 0) return false;
    const uint64_t blockSize = status.f_frsize;
    space.TotalBytes = status.f_blocks * blockSize;
    space.TotalFreeBytes = status.f_bfree * blockSize;
    space.FreeBytesAvailable = status.f_bavail * blockSize;
    return true;
  }

 private:
  const TMountedVolume* Find(const std::string& path) const {
    const int index = LetterIndex(path);
    return index >= 0 && Letters[index] ? &*Letters[index] : nullptr;
  }

  TVolumeLetters Letters;
};

}  // namespace

std::unique_ptr<IVolumeService> CreateSystemVolumeService() {
  return std::make_unique<TLinuxVolumeService>();
}
