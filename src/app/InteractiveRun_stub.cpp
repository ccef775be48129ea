#include <cstdio>

#include "app/InteractiveRun.h"

// Stands in until the settings window lands.
int RunInteractive() {
  std::fputs("vitalcaster: the settings window is not built yet; use \"vitalcaster run\"\n",
             stderr);
  return 1;
}
