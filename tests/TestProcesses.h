#pragma once

#include <cstdint>

// This test program's process id.
uint32_t OwnProcessId();

// The id of a process that was started and has ended (waited for): no process has it until
// the system hands it out again. 0 when no process could be started.
uint32_t EndedProcessId();
