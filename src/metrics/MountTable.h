#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/VolumeUsage.h"

// A mounted filesystem that counts as a volume: one backed by a block device or a network share.
struct TMountedVolume {
  std::string MountPath;
  std::string Source;         // the device or share, as the mount table names it
  uint32_t Major = 0;         // the filesystem's device number (0 for network shares and some
  uint32_t Minor = 0;         // block filesystems, such as btrfs)
  bool NetworkShare = false;  // NFS, CIFS, sshfs, ...: not backed by a block device
  bool MayNotAnswer = false;  // a network share or a file system served by a program (FUSE):
                              // its queries wait on a server or a program, maybe without end

  bool operator==(const TMountedVolume&) const = default;
};

// The volume behind each drive letter, A first.
using TVolumeLetters = std::array<std::optional<TMountedVolume>, kVolumeLetterCount>;

// Gives letters to the volumes of a /proc/self/mountinfo text (proc(5)): one entry per device
// (the shortest mount path wins; a path mounted over counts only with its top mount), "/" as C,
// the others D, E, ... in ascending order of mount path while letters last. Pseudo and memory
// filesystems, and read-only images that are always full (squashfs, erofs), get no letter.
TVolumeLetters AssignVolumeLetters(std::string_view mount_info);
