#pragma once

#include <string>
#include <string_view>

#include "core/Settings.h"
#include "system/Platform.h"

// What one report's delivery came to, for the edges to show.
struct TReportDelivery {
  // Empty when delivered; else the error text. UDP: "Could not create UDP socket [n]" or
  // "SendTo error [n]"; TCP and TLS: the named failure (FailureText).
  std::string Error;
  std::string BoxError;   // Error for the Test box: a refused certificate's pin written compactly
  bool Named = false;     // TCP, TLS or a transport key in error: the batch line names Error
  bool Insecure = false;  // TlsInsecure: every report says that the server is not checked
  bool SettingsError = false;  // a transport key in error: nothing was sent or looked up
};

// Sends `datagram` (its bytes exactly, already in the system's code page) the way the
// settings' transport keys ask: one UDP datagram (SendSyslogDatagram) when they are absent or
// say udp, else over TCP or TLS within the platform's delivery limit (SendOverStream), to the
// server and port of `settings` (ResolveServerTarget; TLS: port 6514 when the port text is
// empty or no number). Transport keys in error send nothing and look nothing up. The host name
// lookup gets the platform's lookup limit.
TReportDelivery DeliverReport(const TSettings& settings, std::string_view datagram,
                              const TPlatform& platform);
