#include <sys/wait.h>
#include <unistd.h>

#include "TestProcesses.h"

uint32_t OwnProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  if (child < 0) return 0;
  int status = 0;
  return waitpid(child, &status, 0) == child ? static_cast<uint32_t>(child) : 0;
}
