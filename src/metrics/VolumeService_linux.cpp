#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "metrics/MountTable.h"
#include "metrics/VolumeService.h"
#include "system/WholeFile.h"

// Drive letters stand for mounted volumes: the mount table decides which volume has which
// letter, sysfs says whether its disk has removable media, statvfs gives its sizes.

namespace {

// The block device behind a volume: the mount table's device number, or for filesystems that
// report a number of their own (btrfs) the device file's.
bool BlockDevice(const TMountedVolume& volume, std::string& sysfs_path) {
  uint32_t major = volume.Major, minor = volume.Minor;
  struct stat device {};
  if (major == 0 && stat(volume.Source.c_str(), &device) == 0 && S_ISBLK(device.st_mode)) {
    major = gnu_dev_major(device.st_rdev);
    minor = gnu_dev_minor(device.st_rdev);
  }
  if (major == 0) return false;
  sysfs_path = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  return true;
}

// sysfs keeps "removable" on the whole disk; a partition's is its parent's.
TRemovableMedia ReadRemovable(const std::string& sysfs_path) {
  std::string text;
  const bool partition = ReadWholeFile(sysfs_path + "/partition", text) == TReadOutcome::Read;
  const std::string flag = sysfs_path + (partition ? "/../removable" : "/removable");
  if (ReadWholeFile(flag, text) != TReadOutcome::Read || text.empty()) {
    return TRemovableMedia::CannotTell;
  }
  if (text[0] == '0') return TRemovableMedia::No;
  if (text[0] == '1') return TRemovableMedia::Yes;
  return TRemovableMedia::CannotTell;
}

class TLinuxVolumeService final : public TVolumeService {
 public:
  uint32_t LettersInUse() override {
    std::string mount_info;
    if (ReadWholeFile("/proc/self/mountinfo", mount_info) != TReadOutcome::Read) {
      mount_info.clear();
    }
    letters_ = AssignVolumeLetters(mount_info);
    uint32_t mask = 0;
    for (size_t i = 0; i < letters_.size(); ++i) {
      if (letters_[i]) mask |= 1u << i;
    }
    return mask;
  }

  TRemovableMedia RemovableMedia(char letter) override {
    const TMountedVolume* volume = Find(letter);
    std::string sysfs_path;
    if (volume == nullptr || !BlockDevice(*volume, sysfs_path)) return TRemovableMedia::CannotTell;
    return ReadRemovable(sysfs_path);
  }

  bool Space(char letter, TDiskSpace& space) override {
    const TMountedVolume* volume = Find(letter);
    struct statvfs status {};
    if (volume == nullptr || statvfs(volume->MountPath.c_str(), &status) != 0) return false;
    const uint64_t block_size = status.f_frsize;
    space.TotalBytes = status.f_blocks * block_size;
    space.TotalFreeBytes = status.f_bfree * block_size;
    return true;
  }

 private:
  // The volume that the last LettersInUse gave `letter` (either case), or null.
  const TMountedVolume* Find(char letter) const {
    const int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= kVolumeLetterCount || !letters_[index]) return nullptr;
    return &*letters_[index];
  }

  TVolumeLetters letters_;
};

}  // namespace

std::unique_ptr<TVolumeService> MakeVolumeService() {
  return std::make_unique<TLinuxVolumeService>();
}
