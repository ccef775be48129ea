#pragma once

#include "core/VolumeUsage.h"

// Measures every drive letter A to Z; letters without a fixed volume are not valid.
TVolumeTable SurveyVolumes();
