#include "app/SystemPlatform.h"

#include <chrono>

#include "addressing/DNS.h"
#include "core/Deadline.h"
#include "metrics/CpuUsage.h"
#include "metrics/MemoryUsage.h"
#include "metrics/ServiceState.h"
#include "metrics/VolumeService.h"
#include "settings/FileSystem.h"
#include "system/CodePage.h"
#include "system/MessageBox.h"
#include "system/System.h"
#include "transport/SocketLibrary.h"
#include "transport/StreamSockets.h"
#include "transport/UdpSockets.h"
#include "transport/tls/TlsClient.h"

TSystemPlatform::TSystemPlatform(bool batch) {
  if (batch) PrepareStandardOutput();  // before anything opens a file
  code_page_ = MakeCodePage();
  files_ = MakeFileSystem();
  message_box_ = MakeMessageBox();
  volumes_ = MakeVolumeService();
  process_times_ = MakeProcessTimes();
  cpu_usage_ = std::make_unique<TCpuUsageSampler>(*process_times_);
  // The window's first caption needs it; a batch run takes it only for a report with the CPU
  // load (RunBatch), since a sweep of every process is most of what a report without it costs.
  if (!batch) cpu_usage_->TakeStartupSample();
  system_ = MakeSystem(std::chrono::steady_clock::now(), *code_page_);
  // The window's number format is read now, before its toolkit starts threads of its own (the
  // locale is not to be set while other threads run); a batch run reads it when it first
  // formats a number, if it does.
  if (!batch) system_->DecimalSeparator();
  dns_ = MakeDnsQuery();
  socket_library_ = StartSocketLibrary();
  sockets_ = MakeUdpSockets(*socket_library_);
  streams_ = MakeStreamSockets(*socket_library_);
  tls_ = MakeTlsClient();
  memory_ = MakeMemoryStatus();
  service_manager_ = MakeServiceManager();
}

TSystemPlatform::~TSystemPlatform() {
  // A query abandoned at its deadline may still wait inside the volume or lookup service (a
  // share or a name server that does not answer): when it returns it must find the service, and
  // on Windows DNSAPI.DLL's code, still there. The program's end does not wait for it.
  KeepWhileAbandonedCallsRun(dns_);
  KeepWhileAbandonedCallsRun(volumes_);
  KeepWhileAbandonedCallsRun(service_manager_);
}

TPlatform TSystemPlatform::Services() const {
  return {*cpu_usage_,   *volumes_, *dns_,     *sockets_, *files_,  *code_page_,
          *message_box_, *system_,  *streams_, *tls_,     *memory_, *service_manager_};
}
