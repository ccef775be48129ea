#pragma once

#include <chrono>

#include "core/VolumeUsage.h"
#include "metrics/VolumeService.h"

// Measures every drive letter A to Z; letters without a fixed volume are not valid. A letter
// counts when its device says that its media are not removable, or, when the device cannot
// tell, when its space can be read at all.
//
// A letter whose queries may not answer (TVolumeService::MayNotAnswer: a network share, a file
// system served by a program) is measured on a thread of its own, all such letters at once
// (device and space queries in turn); the others are measured in turn on the caller's thread. A
// letter whose queries have not answered by `deadline` is not valid, so the survey waits at
// most until then however many volumes do not answer. Such a letter's queries run on,
// abandoned: `service` must outlive them (see core/Deadline.h) and take queries from several
// threads at once. While they run, the next survey waits for them instead of asking again.
TVolumeTable SurveyVolumes(TVolumeService& service, std::chrono::steady_clock::time_point deadline);
