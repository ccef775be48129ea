#pragma once

// The CPU load in percent since the previous call, whoever made it: the sum of every process's
// share of all processor time since that process's previous sample. 0 when nothing can be
// measured. Main thread only; calls must not overlap.
double GetTotalCpuUsage();

// Start-up creates the per-process table and takes the first sample; shut-down frees it.
void StartCpuUsage();
void StopCpuUsage();
