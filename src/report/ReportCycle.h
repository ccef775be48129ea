#pragma once

#include <string>

#include "core/Settings.h"
#include "system/Platform.h"

// What one report did. The server and port are the settings' texts exactly as they hold them,
// not what was resolved or used: the announcements show them so.
struct TReportOutcome {
  std::string Datagram;  // the report as composed, UTF-8
  std::string Server;
  std::string Port;
  std::string Error;           // empty when the report went out
  std::string BoxError;        // Error as the Test box shows it (TReportDelivery::BoxError)
  bool Named = false;          // TCP, TLS or a transport key in error: the batch line names Error
  bool Insecure = false;       // TlsInsecure: every report says that the server is not checked
  bool SettingsError = false;  // a transport key in error: nothing was sent

  bool Sent() const { return Error.empty(); }
  // "Sent to SERVER:PORT" or "Error sending to SERVER:PORT": the Test box's caption, and the
  // start of the batch run's line.
  std::string Caption() const {
    return (Sent() ? "Sent to " : "Error sending to ") + Server + ":" + Port;
  }
  // The batch run's line, empty when there is nothing to say: a report that did not go out
  // (over UDP the caption alone, as always; over TCP and TLS the failure after it), and every
  // report that TlsInsecure sent.
  std::string BatchLine() const;
  // The Test box's text: the report as composed, or the error; with TlsInsecure's note.
  std::string BoxText() const;
};

// One report: takes the measurements the settings ask for (CPU load first: every sample
// advances the sampler), composes the report and sends it in the system's code page. Shows
// nothing: the caller announces the outcome. The volumes and the server's host name get the
// platform's Limits: a volume that does not answer in time is left out, a lookup that does not
// answer in time is a failure to send.
TReportOutcome SendStatusReport(const TSettings& settings, const TPlatform& platform);
