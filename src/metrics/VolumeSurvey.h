#pragma once

#include "core/VolumeUsage.h"
#include "metrics/VolumeService.h"

// Measures every drive letter A to Z; letters without a fixed volume are not valid. Uses the
// platform's own volume services.
TVolumeTable SurveyVolumes();

// The same over the given services.
TVolumeTable SurveyVolumes(IVolumeService& service);

// Reads the descriptor of the storage device behind letter (either case) from the device path
// "\\.\x:" with the letter in lower case. False when it cannot be read.
bool QueryStorageDescriptor(IVolumeService& service, char letter, TStorageDescriptor& descriptor);
