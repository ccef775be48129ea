#include "app/BatchRun.h"
#include "app/CommandLine.h"
#include "app/SystemPlatform.h"
#include "system/EventLog.h"
#include "ui/InteractiveRun.h"

int main(int argc, char** argv) {
  const bool batch = IsBatchRun(CommandLineArguments(argc, argv));
  const TSystemPlatform system_platform(batch);  // stops its services at every end of the run
  const TPlatform platform = system_platform.Services();
  if (!batch) return RunInteractive(platform);
  TSettings settings;  // the batch run's one settings record
  const std::unique_ptr<TEventLog> event_log = MakeEventLog();  // Linux: none
  return RunBatch(settings, platform, event_log.get());
}
