#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "metrics/MountTable.h"
#include "metrics/VolumeService.h"
#include "system/CloseDescriptors_linux.h"
#include "system/UniqueFd_linux.h"
#include "system/WholeFile.h"

// Drive letters stand for mounted volumes: the mount table decides which volume has which
// letter, sysfs says whether its disk has removable media, statvfs gives its sizes.

namespace {

// The block device behind a volume: the mount table's device number, or for filesystems that
// report a number of their own (btrfs) the device file's. A network share has none (its source,
// "server:/export", is no path to look at).
bool BlockDevice(const TMountedVolume& volume, std::string& sysfs_path) {
  if (volume.NetworkShare) return false;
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

// What the child of StatfsInChild hands back.
struct TStatfsAnswer {
  bool Read = false;
  struct statfs Status {};
};

// Fills `answer` as far as `fd` gives it; false when the child left without a whole answer.
bool ReadAnswer(int fd, TStatfsAnswer& answer) {
  auto* bytes = reinterpret_cast<char*>(&answer);
  size_t got = 0;
  while (got < sizeof answer) {
    const ssize_t n = read(fd, bytes + got, sizeof answer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return answer.Read;
}

// statfs(2) of a network share or a FUSE file system, asked by a child process of its own. A FUSE
// server (sshfs) that has taken the request and never answers keeps the asking thread in a wait
// that no signal ends (the kernel waits such a request out): in a thread of this process it would
// keep the process from ever ending. The child is left behind in it instead, and ends when the
// share answers or goes. Forked from a threaded process, the child makes only async-signal-safe
// calls, keeps no descriptor but its end of the pipe (a window's display connection among
// them), and always writes its answer, so no descriptor left open elsewhere can hold the read.
bool StatfsInChild(const char* path, struct statfs& status) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const TUniqueFd answers(ends[0]);
  TUniqueFd child_end(ends[1]);
  const pid_t child = fork();
  if (child == 0) {
    const int out = ends[1];
    CloseDescriptorsExcept(out);
    TStatfsAnswer answer;
    answer.Read = statfs(path, &answer.Status) == 0;
    const ssize_t written = write(out, &answer, sizeof answer);
    _exit(written == static_cast<ssize_t>(sizeof answer) ? 0 : 1);
  }
  child_end.Close();
  if (child < 0) return false;
  TStatfsAnswer answer;
  const bool read = ReadAnswer(answers.Get(), answer);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (read) status = answer.Status;
  return read;
}

// The sizes of the volume mounted at `volume.MountPath`.
bool ReadSpace(const TMountedVolume& volume, TDiskSpace& space) {
  uint64_t blocks = 0, free_blocks = 0, block_size = 0;
  if (volume.MayNotAnswer) {
    struct statfs status {};
    if (!StatfsInChild(volume.MountPath.c_str(), status)) return false;
    // statvfs(3)'s fragment size: f_frsize where the kernel gives one, else f_bsize.
    block_size = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    blocks = status.f_blocks;
    free_blocks = status.f_bfree;
  } else {
    struct statvfs status {};
    if (statvfs(volume.MountPath.c_str(), &status) != 0) return false;
    block_size = status.f_frsize;
    blocks = status.f_blocks;
    free_blocks = status.f_bfree;
  }
  space.TotalBytes = blocks * block_size;
  space.TotalFreeBytes = free_blocks * block_size;
  return true;
}

// A share's queries run on threads of their own, and a query that a share leaves unanswered may
// still wait when the next survey takes a new mount table. So each query works on the table it
// started with, which it holds until it returns; after the blocking call it touches only that
// table and its own locals.
class TLinuxVolumeService final : public TVolumeService {
 public:
  uint32_t LettersInUse() override {
    std::string mount_info;
    if (ReadWholeFile("/proc/self/mountinfo", mount_info) != TReadOutcome::Read) {
      mount_info.clear();
    }
    auto letters = std::make_shared<const TVolumeLetters>(AssignVolumeLetters(mount_info));
    uint32_t mask = 0;
    for (size_t i = 0; i < letters->size(); ++i) {
      if ((*letters)[i]) mask |= 1u << i;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    letters_ = std::move(letters);
    return mask;
  }

  TRemovableMedia RemovableMedia(char letter) override {
    const std::shared_ptr<const TVolumeLetters> letters = Letters();
    const TMountedVolume* volume = Find(letters.get(), letter);
    std::string sysfs_path;
    if (volume == nullptr || !BlockDevice(*volume, sysfs_path)) return TRemovableMedia::CannotTell;
    return ReadRemovable(sysfs_path);
  }

  bool Space(char letter, TDiskSpace& space) override {
    const std::shared_ptr<const TVolumeLetters> letters = Letters();
    const TMountedVolume* volume = Find(letters.get(), letter);
    return volume != nullptr && ReadSpace(*volume, space);
  }

  // A local kernel file system keeps its counts in memory, and sysfs is memory too.
  bool MayNotAnswer(char letter) override {
    const std::shared_ptr<const TVolumeLetters> letters = Letters();
    const TMountedVolume* volume = Find(letters.get(), letter);
    return volume != nullptr && volume->MayNotAnswer;
  }

 private:
  std::shared_ptr<const TVolumeLetters> Letters() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return letters_;
  }

  // The volume that `letters` gives `letter` (either case), or null.
  static const TMountedVolume* Find(const TVolumeLetters* letters, char letter) {
    const int index = (letter | 0x20) - 'a';
    if (letters == nullptr || index < 0 || index >= kVolumeLetterCount || !(*letters)[index]) {
      return nullptr;
    }
    return &*(*letters)[index];
  }

  std::mutex mutex_;
  std::shared_ptr<const TVolumeLetters> letters_;  // the last LettersInUse's table
};

}  // namespace

std::unique_ptr<TVolumeService> MakeVolumeService() {
  return std::make_unique<TLinuxVolumeService>();
}
