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
  //      policy.ServerName when that is a host name (never an address, RFC 6066 section 3),
  //      and the client certificate and key of policy.ClientCertFile when it is set;
  //   2. the server's certificate decided by JudgeServerCertificate (transport/
  //      ServerCertificate.h) from what the platform's own verifier says of the chain, never
  //      by the library's defaults; a refusal ends the handshake before any data is sent;
  //   3. `data` as application data, then close_notify (RFC 5425 section 4.4), then the
  //      server's answer to it, so a refusal that a TLS 1.3 server sends after the handshake
  //      (our client certificate) is still seen.
  // Failures: TlsUnavailable (no library; Detail says why), Settings (TlsCaFile or
  // TlsClientCert unreadable; Detail), NotTrusted / Expired / NameMismatch / PinMismatch,
  // ClientCertRefused, VersionOrCipher, NoAnswerInTime, ConnectionLost, HandshakeFailed. The
  // outcome's Insecure is policy.Insecure.
  virtual TDeliveryOutcome Deliver(TStreamConnection& stream, const TTlsPolicy& policy,
                                   std::string_view data) = 0;
};

// The platform's TLS client. Cheap: nothing of the TLS library is loaded until the first
// Deliver, so a UDP or TCP run maps none of it.
std::unique_ptr<TTlsClient> MakeTlsClient();
