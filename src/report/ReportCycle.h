#pragma once

#include "core/Settings.h"
#include "system/Platform.h"

// One report: takes the measurements the settings ask for (CPU load first: every sample
// advances the sampler), composes and sends the datagram in the system's code page, and
// announces the outcome: a message box when `interactive` is set; otherwise only a failure, as
// one line on standard output.
void SendStatusReport(TSettings settings, bool interactive, const TPlatform& platform);
