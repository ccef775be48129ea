#pragma once

#include <cstdint>
#include <memory>

#include "core/Deadline.h"
#include "core/VolumeUsage.h"

// What the device behind a drive letter says of its media.
enum class TRemovableMedia { No, Yes, CannotTell };

// A volume's size: its total bytes and its total free bytes (not what a quota leaves to the
// caller).
struct TDiskSpace {
  uint64_t TotalBytes = 0;
  uint64_t TotalFreeBytes = 0;
};

// What the volume survey needs from the machine, in drive letters 'A' to 'Z'.
class TVolumeService {
 public:
  virtual ~TVolumeService() = default;
  // The letters in use: bit 0 stands for A, bit 25 for Z.
  virtual uint32_t LettersInUse() = 0;
  // Whether the storage device behind `letter` has removable media; CannotTell when the device
  // cannot be opened or queried.
  virtual TRemovableMedia RemovableMedia(char letter) = 0;
  // The space of the volume at `letter`. False when it cannot be read.
  virtual bool Space(char letter, TDiskSpace& space) = 0;
  // Whether the letter's queries can wait without end on something beyond this machine's own
  // kernel: a network share, a file system served by a program. The survey asks those where it
  // can abandon them; the others answer from memory at once.
  virtual bool MayNotAnswer(char letter) = 0;

  // The letters measured on threads of their own whose queries still run, one per letter
  // (SurveyVolumes): kept with the service, which outlives them.
  TCallsInFlight<TDetachedCall<TVolumeUsage>> Measurements;
};

// The machine's own volume services, made once by the platform (VolumeService_linux.cpp:
// the mount table gives out the letters; VolumeService_win32.cpp: the drive letters).
std::unique_ptr<TVolumeService> MakeVolumeService();
