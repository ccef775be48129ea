#pragma once

#include <memory>

#include "system/Platform.h"

class TCodePage;
class TCpuUsageSampler;
class TDnsQuery;
class TFileSystem;
class TMessageBox;
class TProcessTimes;
class TSystem;
class TSocketLibrary;
class TUdpSockets;
class TStreamSockets;
class TTlsClient;
class TVolumeService;
class TMemoryStatus;
class TServiceManager;

// The machine's own services, made once by the program's entry. Made, it has started them in
// the program's order; destroyed, it stops them in the reverse order:
//   first   for a batch run, the standard output (see PrepareStandardOutput);
//   then 1. the CPU load sampler's table and, for the window, its start-up sample, whose
//           result is dropped (a batch run takes it once the settings ask for the CPU load);
//           then, for the window, the decimal separator from the user's locale (a batch run
//           reads it when it first formats a number);
//        2. the host name lookup (Windows: DNSAPI.DLL loaded and bound, released at the end);
//        3. the socket library (Windows Sockets 2.2, never shut down), the UDP sockets and
//           the TCP client that take it, then the TLS client, which loads nothing until a
//           report goes over TLS;
//        4. the memory figures and the service manager, which loads nothing until asked.
// The volume and lookup services are kept, not destroyed, while a query that a report abandoned
// at its deadline may still be inside them.
class TSystemPlatform {
 public:
  explicit TSystemPlatform(bool batch);
  ~TSystemPlatform();
  TSystemPlatform(const TSystemPlatform&) = delete;
  TSystemPlatform& operator=(const TSystemPlatform&) = delete;

  TPlatform Services() const;

 private:
  // In start-up order: destroyed in the reverse order.
  std::unique_ptr<TCodePage> code_page_;
  std::unique_ptr<TFileSystem> files_;
  std::unique_ptr<TMessageBox> message_box_;
  std::unique_ptr<TVolumeService> volumes_;
  std::unique_ptr<TProcessTimes> process_times_;
  std::unique_ptr<TCpuUsageSampler> cpu_usage_;
  std::unique_ptr<TSystem> system_;
  std::unique_ptr<TDnsQuery> dns_;
  std::unique_ptr<TSocketLibrary> socket_library_;
  std::unique_ptr<TUdpSockets> sockets_;
  std::unique_ptr<TStreamSockets> streams_;
  std::unique_ptr<TTlsClient> tls_;
  std::unique_ptr<TMemoryStatus> memory_;
  std::unique_ptr<TServiceManager> service_manager_;
};
