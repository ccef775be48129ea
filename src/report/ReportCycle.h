#pragma once

#include "core/Settings.h"
#include "system/Platform.h"

// One report: takes the measurements the settings ask for (CPU load first: every sample
// advances the sampler), composes and sends the datagram in the system's code page, and
// announces the outcome: a message box when `interactive` is set; otherwise only a failure, as
// one line on standard output. The volumes and the server's host name get the platform's
// Limits: a volume that does not answer in time is left out, a lookup that does not answer in
// time is a failure to send.
void SendStatusReport(TSettings settings, bool interactive, const TPlatform& platform);
