#pragma once

#include <memory>
#include <string_view>

#include "transport/DeliveryOutcome.h"
#include "transport/StreamSockets.h"
#include "transport/Transport.h"

// The platform's TLS client (Linux: GnuTLS, loaded at the first delivery; Windows: Schannel
// through SSPI). One Deliver per report, over a stream that is already connected.
class TTlsClient {
 public:
  virtual ~TTlsClient() = default;

  // Over `stream`, every wait bounded by the stream's deadline:
  //   1. a TLS handshake, version 1.2 at least (1.3 where the platform has it), with SNI set to
  //      policy.ServerName when that is a host name (never an address, RFC 6066 section 3), and
  //      the client certificate and key of policy.ClientCertFile when it is set (PKCS#12 with
  //      no password or the empty one; unreadable: Settings, with the file and the reason);
  //   2. the server's certificate decided by JudgeServerCertificate (ServerCertificate.h), from
  //      the leaf's fingerprint, dates and names and the platform verifier's TChainVerdict on
  //      the chain against policy.CaFile or the system's store (only asked when there is no
  //      pin and no insecure mode); never by the library's defaults. A refusal ends the
  //      handshake before any data is sent and is the outcome as the decision gave it;
  //   3. `data` as application data, then close_notify, then the server's answer to it (RFC
  //      5425 section 4.4) and the end of the connection. What the server says there counts:
  //      a TLS 1.3 server refuses our certificate only after the handshake (its alert), and a
  //      server that drops the connection unread makes TCP reset it.
  // Failures: a fatal alert from the server as FailureForServerAlert (TlsAlert.h) names it; a
  // connection that ends or resets without an alert after the server asked for our
  // certificate: ClientCertRefused; the stream's own failures (NoAnswerInTime, ConnectionLost)
  // as it reports them; no TLS version or cipher in common: VersionOrCipher; the library
  // missing: TlsUnavailable (Detail says why); anything else: HandshakeFailed with the
  // library's words. A stream send that fails with ConnectionLost may be taken as done, so
  // that an alert already received is read and named. The outcome's Insecure is
  // policy.Insecure.
  virtual TDeliveryOutcome Deliver(TStreamConnection& stream, const TTlsPolicy& policy,
                                   std::string_view data) = 0;
};

// The platform's TLS client. Cheap: nothing of the TLS library is loaded until the first
// Deliver, so a UDP or TCP run maps none of it.
std::unique_ptr<TTlsClient> MakeTlsClient();
