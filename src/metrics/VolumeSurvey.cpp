#include "metrics/VolumeSurvey.h"

#include <limits>
#include <string>
#include <vector>

#include "core/Deadline.h"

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

// May run on a thread of its own, which may outlive the survey: works on its own copy of the
// entry.
TVolumeUsage MeasureLetter(TVolumeService& service, TVolumeUsage entry) {
  TDiskSpace space;
  switch (service.RemovableMedia(entry.Letter)) {
    case TRemovableMedia::Yes:
      break;
    case TRemovableMedia::No:
      entry.Valid = true;
      // A fixed volume whose space cannot be read stays valid with sizes 0.
      if (!service.Space(entry.Letter, space)) space = {};
      SetSizes(entry, space);
      break;
    case TRemovableMedia::CannotTell:
      // The volume counts when its space can be read.
      if (!service.Space(entry.Letter, space)) break;
      entry.Valid = true;
      SetSizes(entry, space);
      break;
  }
  return entry;
}

}  // namespace

TVolumeTable SurveyVolumes(TVolumeService& service,
                           std::chrono::steady_clock::time_point deadline) {
  TVolumeTable table = EmptyVolumeTable();
  const uint32_t mask = service.LettersInUse();
  // Letters that may not answer all at once, on threads of their own: a share that does not
  // answer costs its own letter, not the letters after it. The others here, one by one: a
  // report that starts no thread costs the machine less.
  std::vector<int> indexes;
  std::vector<TDetachedCall<TVolumeUsage>> measurements;
  for (int i = 0; i < kVolumeLetterCount; ++i) {
    if (((mask >> i) & 1) == 0) continue;
    if (!service.MayNotAnswer(table[i].Letter)) {
      table[i] = MeasureLetter(service, table[i]);
      continue;
    }
    indexes.push_back(i);
    measurements.push_back(
        service.Measurements.Join(std::string(1, table[i].Letter), [&service, entry = table[i]] {
          return TDetachedCall<TVolumeUsage>(
              [&service, entry] { return MeasureLetter(service, entry); });
        }));
  }
  for (size_t k = 0; k < measurements.size(); ++k) {
    if (std::optional<TVolumeUsage> measured = measurements[k].ResultBy(deadline)) {
      table[indexes[k]] = *measured;
    }
  }
  return table;
}
