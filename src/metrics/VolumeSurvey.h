#pragma once

#include "core/VolumeUsage.h"
#include "metrics/VolumeService.h"

// Measures every drive letter A to Z; letters without a fixed volume are not valid. A letter
// counts when its device says that its media are not removable, or, when the device cannot
// tell, when its space can be read at all.
TVolumeTable SurveyVolumes(TVolumeService& service);
