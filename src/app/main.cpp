#include <chrono>

#include "addressing/DNS.h"
#include "app/BatchRun.h"
#include "app/CommandLine.h"
#include "app/InteractiveRun.h"
#include "core/FormatSettings.h"
#include "core/Settings.h"
#include "metrics/CpuUsage.h"
#include "report/UdpSender.h"
#include "system/StandardOutput.h"

namespace {

// Started in this order, stopped in the reverse order, at every end of the run.
class Subsystems {
 public:
  Subsystems() {
    StartCpuUsage();  // takes the first sample
    startup_sample_ = std::chrono::steady_clock::now();
    StartDns();
    StartSockets();  // the socket library stays up until the process ends
  }
  ~Subsystems() {
    StopDns();
    StopCpuUsage();
  }
  Subsystems(const Subsystems&) = delete;
  Subsystems& operator=(const Subsystems&) = delete;

  std::chrono::steady_clock::time_point StartupSample() const { return startup_sample_; }

 private:
  std::chrono::steady_clock::time_point startup_sample_;
};

}  // namespace

int main(int argc, char** argv) {
  LoadFormatSettings();
  const bool batch = IsBatchRun(CommandLineArguments(argc, argv));
  if (batch) PrepareStandardOutput();
  Subsystems subsystems;
  if (!batch) return RunInteractive();
  TSettings settings;  // the batch run's one settings record
  return RunBatch(settings, subsystems.StartupSample());
}
