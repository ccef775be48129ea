#include "app/BatchRun.h"
#include "app/CommandLine.h"
#include "app/SystemPlatform.h"
#include "ui/InteractiveRun.h"

int main(int argc, char** argv) {
  const bool batch = IsBatchRun(CommandLineArguments(argc, argv));
  const TSystemPlatform system_platform(batch);  // stops its services at every end of the run
  const TPlatform platform = system_platform.Services();
  if (!batch) return RunInteractive(platform);
  TSettings settings;  // the batch run's one settings record
  return RunBatch(settings, platform);
}
