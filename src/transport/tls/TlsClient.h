#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "transport/DeliveryOutcome.h"
#include "transport/StreamSockets.h"
#include "transport/tls/TlsPolicy.h"

// One TLS delivery's own state, made by TTlsClient::Open before anything is connected, so
// that the local work (the library, the client certificate's key, the trust anchors) never
// counts against the delivery limit. Destroying it releases what it holds.
class TTlsSession {
 public:
  virtual ~TTlsSession() = default;

  // Over `stream` (connected; every wait bounded by its deadline):
  //   1. a TLS handshake, version 1.2 at least (1.3 where the platform has it), with SNI set to
  //      the policy's ServerName when that is a host name (never an address, RFC 6066 section
  //      3), and the client certificate that Open read, if any;
  //   2. the server's certificate decided by JudgeServerCertificate (ServerCertificate.h), from
  //      the leaf's fingerprint, dates and names and the platform verifier's TChainVerdict on
  //      the chain against the anchors that Open loaded (only asked when there is no pin and
  //      no insecure mode); never by the library's defaults. A refusal ends the handshake
  //      before any data is sent and is the outcome as the decision gave it;
  //   3. `data` as application data, each part of TlsRecords(data) (StreamFraming.h) a record
  //      of its own, then close_notify, then the server's answer to it (RFC 5425 section 4.4)
  //      and the end of the connection. What the server says there counts: a TLS 1.3 server
  //      refuses our certificate only after the handshake (its alert), and a server that
  //      drops the connection unread makes TCP reset it.
  // Failures: a fatal alert from the server as FailureForServerAlert (TlsAlert.h) names it; a
  // connection that ends or resets without an alert after the server asked for our
  // certificate: ClientCertRefused; the stream's own failures (NoAnswerInTime, ConnectionLost)
  // as it reports them; no TLS version or cipher in common: VersionOrCipher; anything else:
  // HandshakeFailed with the library's words. A stream send that fails with ConnectionLost may
  // be taken as done, so that an alert already received is read and named. The outcome's
  // Insecure is the policy's. Called once.
  virtual TDeliveryOutcome Deliver(TStreamConnection& stream, std::string_view data) = 0;
};

// How long a TLS 1.2 server has after its handshake to end the connection before the report
// goes. Such a server checks the client (rsyslog's permitted peers) only once the handshake is
// done, and a refusal is the end of the connection; behind any network delay that end would
// reach us after the report was sent, and the report would look delivered. Far more than a
// check takes, and little beside the delivery limit. A TLS 1.3 server refuses with an alert,
// which the answer to our close_notify brings.
inline constexpr std::chrono::milliseconds kTls12VerdictWait{50};

// The platform's TLS client (Linux: GnuTLS, loaded at the first Open; Windows: Schannel
// through SSPI with crypt32).
class TTlsClient {
 public:
  virtual ~TTlsClient() = default;

  // Gets one delivery under `policy` ready: the library loaded, the client certificate and
  // key of policy.ClientCertFile read (PKCS#12 with no password or the empty one), the trust
  // anchors loaded when the chain will be asked (policy.CaFile, or the system's store). Null,
  // with `failure` set, when it cannot be: TlsUnavailable (Detail: why), Settings (Detail: the
  // key, the file and the reason). `policy` must outlive the session.
  virtual std::unique_ptr<TTlsSession> Open(const TTlsPolicy& policy,
                                            TDeliveryOutcome& failure) = 0;
};

// The platform's TLS client. Cheap: nothing of the TLS library is loaded until the first
// Open, so a UDP or TCP run maps none of it.
std::unique_ptr<TTlsClient> MakeTlsClient();
