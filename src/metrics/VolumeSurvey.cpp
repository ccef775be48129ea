#include "metrics/VolumeSurvey.h"

#include <limits>

namespace {

// Whole GiB rounded toward zero: the count shifted right by 30 bits, which no real volume
// takes past the 32-bit range.
int32_t WholeGigabytes(uint64_t bytes) {
  const uint64_t gigabytes = bytes >> 30;
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(gigabytes < kMax ? gigabytes : kMax);
}

void SetSizes(TVolumeUsage& entry, const TDiskSpace& space) {
  entry.TotalGB = WholeGigabytes(space.TotalBytes);
  entry.FreeGB = WholeGigabytes(space.TotalFreeBytes);
}

void MeasureLetter(TVolumeService& service, TVolumeUsage& entry) {
  TDiskSpace space;
  switch (service.RemovableMedia(entry.Letter)) {
    case TRemovableMedia::Yes:
      return;
    case TRemovableMedia::No:
      entry.Valid = true;
      // A fixed volume whose space cannot be read stays valid with sizes 0.
      if (!service.Space(entry.Letter, space)) space = {};
      SetSizes(entry, space);
      return;
    case TRemovableMedia::CannotTell:
      // The volume counts when its space can be read.
      if (!service.Space(entry.Letter, space)) return;
      entry.Valid = true;
      SetSizes(entry, space);
      return;
  }
}

}  // namespace

TVolumeTable SurveyVolumes(TVolumeService& service) {
  TVolumeTable table = EmptyVolumeTable();
  const uint32_t mask = service.LettersInUse();
  for (int i = 0; i < kVolumeLetterCount; ++i) {
    if ((mask >> i) & 1) MeasureLetter(service, table[i]);
  }
  return table;
}
