#include "ui/FormServices.h"

#include <utility>

#include "metrics/CpuUsage.h"
#include "report/ReportCycle.h"
#include "settings/SettingsStore.h"

namespace {

class TSystemFormServices final : public TFormServices {
 public:
  bool LoadSettings(TSettings& settings) override { return ::LoadSettings(settings); }
  bool SaveSettings(TSettings settings) override { return ::SaveSettings(std::move(settings)); }
  void SendStatusReport(TSettings settings, bool interactive) override {
    ::SendStatusReport(std::move(settings), interactive);
  }
  double GetTotalCpuUsage() override { return ::GetTotalCpuUsage(); }
};

}  // namespace

TFormServices& SystemFormServices() {
  static TSystemFormServices services;
  return services;
}
