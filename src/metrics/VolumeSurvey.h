#pragma once

#include <chrono>

#include "core/VolumeUsage.h"
#include "core/WaitLimits.h"
#include "metrics/VolumeService.h"

// Measures every drive letter A to Z; letters without a fixed volume are not valid. A letter
// counts when its device says that its media are not removable, or, when the device cannot
// tell, when its space can be read at all.
//
// The letters in use are measured at once, each on a thread of its own (device and space
// queries in turn); a letter whose queries have not answered within `limit` of the start is not
// valid, so the survey takes at most about `limit` however many volumes do not answer. Such a
// letter's queries run on, abandoned: `service` must outlive them (see core/Deadline.h) and
// take queries from several threads at once.
TVolumeTable SurveyVolumes(TVolumeService& service,
                           std::chrono::milliseconds limit = kVolumeQueryLimit);
