#pragma once

#include "core/WaitLimits.h"

class TCpuUsageSampler;
class TVolumeService;
class TDnsQuery;
class TUdpSockets;
class TStreamSockets;
class TTlsClient;
class TFileSystem;
class TCodePage;
class TMessageBox;
class TSystem;
class TMemoryStatus;
class TServiceManager;

// Every service of the machine that the program uses, each behind the narrow interface that its
// users need. The program makes one at start-up (TSystemPlatform in app/SystemPlatform.h), which
// starts and stops the services in their order; tests build one from fakes (tests/FakePlatform.h).
// The run modes, the report cycle and the settings window take it; each algorithm takes only the
// service it needs.
struct TPlatform {
  TCpuUsageSampler& CpuUsage;  // metrics/CpuUsage.h: the one sampler, its start-up sample taken
  TVolumeService& Volumes;     // metrics/VolumeService.h
  TDnsQuery& Dns;              // addressing/DNS.h
  TUdpSockets& Sockets;        // transport/UdpSockets.h
  TFileSystem& Files;          // settings/FileSystem.h
  TCodePage& CodePage;         // system/CodePage.h
  TMessageBox& MessageBox;     // system/MessageBox.h
  TSystem& System;             // system/System.h
  TStreamSockets& Streams;     // transport/StreamSockets.h: TCP, for reports over TCP and TLS
  TTlsClient& Tls;             // transport/tls/TlsClient.h: loads its library at the first use
  TMemoryStatus& Memory;       // metrics/MemoryUsage.h
  TServiceManager& ServiceManager;  // metrics/ServiceState.h: loads its library at the first use
  TWaitLimits Limits{};             // how long a report waits for the lookup, each volume, delivery

  // The same services with another message box (the settings window's own dialogs).
  TPlatform WithMessageBox(TMessageBox& message_box) const {
    return {CpuUsage, Volumes, Dns, Sockets, Files,          CodePage, message_box,
            System,   Streams, Tls, Memory,  ServiceManager, Limits};
  }
};
