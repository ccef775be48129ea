#include "metrics/VolumeSurvey.h"

#include <limits>

namespace {

char LowerCaseLetter(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// Whole GiB rounded toward zero: the count shifted right by 30 bits, which no real volume
// takes past the 32-bit range.
int32_t WholeGigabytes(uint64_t bytes) {
  const uint64_t gigabytes = bytes >> 30;
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(gigabytes < kMax ? gigabytes : kMax);
}

void SetSizes(TVolumeUsage& entry, const TDiskSpace& space) {
  // The volume's total free bytes, not what a quota leaves to this user.
  entry.TotalGB = WholeGigabytes(space.TotalBytes);
  entry.FreeGB = WholeGigabytes(space.TotalFreeBytes);
}

void MeasureLetter(IVolumeService& service, TVolumeUsage& entry) {
  const std::string rootPath = {entry.Letter, ':'};
  TStorageDescriptor descriptor;
  TDiskSpace space;
  if (QueryStorageDescriptor(service, entry.Letter, descriptor)) {
    if (descriptor.RemovableMedia() == 1) return;
    entry.Valid = true;
    // A fixed volume whose space cannot be read stays valid with sizes 0.
    if (!service.GetDiskFreeSpace(rootPath, space)) space = {};
    SetSizes(entry, space);
    return;
  }
  // The device cannot tell: the volume counts when its space can be read.
  if (!service.GetDiskFreeSpace(rootPath, space)) return;
  entry.Valid = true;
  SetSizes(entry, space);
}

}  // namespace

bool QueryStorageDescriptor(IVolumeService& service, char letter, TStorageDescriptor& descriptor) {
  descriptor = TStorageDescriptor{};
  const std::string devicePath = {'\\', '\\', '.', '\\', LowerCaseLetter(letter), ':'};
  return service.ReadStorageDescriptor(devicePath, descriptor);
}

TVolumeTable SurveyVolumes(IVolumeService& service) {
  TVolumeTable table = EmptyVolumeTable();
  const uint32_t mask = service.GetLogicalDrives();
  for (int i = 0; i < kVolumeLetterCount; ++i) {
    if ((mask >> i) & 1) MeasureLetter(service, table[i]);
  }
  return table;
}

TVolumeTable SurveyVolumes() {
  const std::unique_ptr<IVolumeService> service = CreateSystemVolumeService();
  return SurveyVolumes(*service);
}
