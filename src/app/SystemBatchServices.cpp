#include <thread>

#include "app/BatchRun.h"
#include "report/ReportCycle.h"
#include "settings/SettingsStore.h"
#include "system/StandardOutput.h"

namespace {

// The machine's own services behind the batch run.
class SystemBatchServices final : public BatchServices {
 public:
  explicit SystemBatchServices(std::chrono::steady_clock::time_point startup_sample)
      : startup_sample_(startup_sample) {}

  bool LoadSettings(TSettings& settings) override { return ::LoadSettings(settings); }
  void SendStatusReport(const TSettings& settings) override { ::SendStatusReport(settings, false); }
  void WriteLine(std::string_view line) override { WriteStandardOutputLine(line); }
  std::chrono::milliseconds SinceStartupSample() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 startup_sample_);
  }
  void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

 private:
  std::chrono::steady_clock::time_point startup_sample_;
};

}  // namespace

int RunBatch(TSettings& settings, std::chrono::steady_clock::time_point startup_sample) {
  SystemBatchServices services(startup_sample);
  return RunBatch(settings, services);
}
