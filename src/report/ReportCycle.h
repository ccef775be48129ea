#pragma once

#include "core/Settings.h"

// Takes the measurements the settings ask for, composes and sends one report, and announces
// the outcome: a message box when `interactive` is set, a line on standard output on failure
// otherwise.
void SendStatusReport(TSettings settings, bool interactive);
