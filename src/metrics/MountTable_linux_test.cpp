#include "metrics/MountTable.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Letter -> mount path of what AssignVolumeLetters chose.
std::map<char, std::string> Paths(const TVolumeLetters& letters) {
  std::map<char, std::string> paths;
  for (size_t i = 0; i < letters.size(); ++i) {
    if (letters[i]) paths[static_cast<char>('A' + i)] = letters[i]->MountPath;
  }
  return paths;
}

constexpr const char* kDesktop =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
    "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw,size=12332860k\n"
    "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
    "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "28 27 8:1 / /boot/efi rw shared:2 - vfat /dev/sda1 rw\n"
    "29 27 0:30 / /home rw shared:3 - btrfs /dev/nvme0n1p1 rw,subvol=/home\n"
    "30 27 0:31 /snapshots /snap-view rw shared:4 - btrfs /dev/nvme0n1p1 rw\n"
    "31 27 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
    "32 27 0:40 / /mnt/nas rw - nfs4 nas:/export rw,vers=4.2\n"
    "33 27 0:41 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "34 27 0:42 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
    "35 27 8:2 /srv /srv rw - ext4 /dev/sda2 rw\n"
    "36 27 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n";

TEST(MountTable, GivesLettersToBlockAndNetworkVolumesOnly) {
  const TVolumeLetters letters = AssignVolumeLetters(kDesktop);
  // /srv shares /'s device and /snap-view /home's; the shortest path wins.
  EXPECT_EQ(Paths(letters), (std::map<char, std::string>{{'C', "/"},
                                                         {'D', "/boot/efi"},
                                                         {'E', "/home"},
                                                         {'F', "/media/usb stick"},
                                                         {'G', "/mnt/nas"}}));
  EXPECT_EQ(letters['C' - 'A'], (TMountedVolume{"/", "/dev/sda2", 8, 2}));
  EXPECT_EQ(letters['E' - 'A'], (TMountedVolume{"/home", "/dev/nvme0n1p1", 0, 30}));
  EXPECT_EQ(letters['G' - 'A'], (TMountedVolume{"/mnt/nas", "nas:/export", 0, 40, true, true}));
}

TEST(MountTable, MarksVolumesWhoseQueriesWaitOnAServerOrAProgram) {
  const TVolumeLetters letters = AssignVolumeLetters(
      "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "2 1 8:33 / /mnt/a-ntfs rw - fuseblk /dev/sdc1 rw\n"
      "3 1 0:50 / /mnt/b-sshfs rw - fuse.sshfs me@host:/ rw\n"
      "4 1 0:51 / /mnt/c-nfs rw - nfs4 nas:/export rw\n"
      "5 1 8:17 / /mnt/d-xfs rw - xfs /dev/sdb1 rw\n"
      "6 1 8:49 / /mnt/e-ntfs-3g rw - fuse /dev/sdd1 rw\n");
  const std::map<char, bool> expected = {{'C', false}, {'D', true},  {'E', true},
                                         {'F', true},  {'G', false}, {'H', true}};
  for (const auto& [letter, may_not_answer] : expected) {
    SCOPED_TRACE(std::string(1, letter));
    ASSERT_TRUE(letters[letter - 'A'].has_value());
    EXPECT_EQ(letters[letter - 'A']->MayNotAnswer, may_not_answer);
  }
}

TEST(MountTable, HandlesTheEdgesOfTheTable) {
  struct Case {
    const char* what;
    std::string text;
    std::map<char, std::string> expected;
  };
  std::string many = "1 0 8:0 / / rw - ext4 /dev/sda rw\n";
  for (int i = 1; i <= 30; ++i) {
    many += std::to_string(i + 1) + " 1 8:" + std::to_string(i) + " / /v" + (i < 10 ? "0" : "") +
            std::to_string(i) + " rw - xfs /dev/sdb" + std::to_string(i) + " rw\n";
  }
  std::map<char, std::string> manyExpected{{'C', "/"}};
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const int i = letter - 'D' + 1;
    manyExpected[letter] = std::string("/v") + (i < 10 ? "0" : "") + std::to_string(i);
  }
  const Case cases[] = {
      {"empty", "", {}},
      {"root not a volume",
       "1 0 0:5 / / rw - overlay overlay rw\n2 1 8:1 / /data rw - ext4 "
       "/dev/sda1 rw\n",
       {{'D', "/data"}}},
      {"mounted over: top mount only",
       "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / /data rw - ext4 /dev/sdb1 rw\n"
       "3 1 0:9 / /data rw - tmpfs tmpfs rw\n",
       {{'C', "/"}}},
      {"optional fields and no trailing newline",
       "1 0 8:1 / /x rw shared:1 master:2 - ext4 /dev/sda1 rw",
       {{'D', "/x"}}},
      {"malformed lines skipped",
       "garbage\n1 0 8:1 / /x rw ext4 /dev/sda1\n1 0 x:1 / /y rw - ext4 /dev/sda1 rw\n"
       "1 0 8:1 / /z rw - ext4\n1 0 8:2 / /ok rw - ext4 /dev/sda2 rw\n",
       {{'D', "/ok"}}},
      {"letters end at Z", many, manyExpected},
      {"one device under several names",
       "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:1 / /mnt/x rw - ext4 /dev/disk/by-label/root rw\n"
       "3 1 253:0 / /home rw - xfs /dev/mapper/vg-home rw\n4 1 253:0 / /srv rw - xfs /dev/dm-0 "
       "rw\n",
       {{'C', "/"}, {'D', "/srv"}}},  // the shortest path wins
      {"equal lengths: first in order wins",
       "1 0 8:1 / /b rw - ext4 /dev/sda1 rw\n2 0 8:1 / /a rw - ext4 /dev/sda1 rw\n",
       {{'D', "/a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Paths(AssignVolumeLetters(c.text)), c.expected);
  }
}

}  // namespace
