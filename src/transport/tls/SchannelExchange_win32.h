#pragma once

#include "transport/tls/SchannelApi_win32.h"

#include <string>
#include <string_view>

#include "transport/DeliveryOutcome.h"
#include "transport/StreamSockets.h"
#include "transport/tls/TlsPolicy.h"

TDeliveryOutcome DeliveryFailure(TDeliveryFailure failure, std::string detail = std::string());

// Owns the security context that the first InitializeSecurityContextW makes.
class TSecurityContext {
 public:
  TSecurityContext() = default;
  ~TSecurityContext() {
    if (made_) SchannelApi().Sspi->DeleteSecurityContext(&handle_);
  }
  TSecurityContext(const TSecurityContext&) = delete;
  TSecurityContext& operator=(const TSecurityContext&) = delete;

  // Null until the first call has made it.
  CtxtHandle* Get() { return made_ ? &handle_ : nullptr; }
  CtxtHandle* ToMake() { return &handle_; }
  void Made() { made_ = true; }

 private:
  CtxtHandle handle_{};
  bool made_ = false;
};

// What the steps of one TLS delivery through Schannel share: the stream, the security context,
// the bytes read and not yet taken.
struct TSchannelExchange {
  TStreamConnection& Stream;
  const TTlsPolicy& Policy;
  CredHandle* Credentials;
  HCERTSTORE Anchors;           // TlsCaFile's certificates; null: the machine's roots
  bool ClientCertificateGiven;  // TlsClientCert
  std::wstring Target;          // the SNI name; empty: none
  TSecurityContext Context{};
  std::string Received{};                // read from the stream, not yet taken by Schannel
  TStreamStatus StreamFailure{};         // the stream's first failed call
  bool ServerClosed = false;             // the stream read the server's close
  bool AskedWithoutCertificate = false;  // SEC_I_INCOMPLETE_CREDENTIALS
  bool Judged = false;                   // the server's certificate was decided on, and accepted

  // Sends `bytes`. A send that the server's close refused is taken as done: what the server
  // sent before it closed (an alert) is still to be read, and names the failure.
  bool Send(std::string_view bytes);
  // Appends what the stream has to Received; false when it failed or the server closed it.
  bool Read();
  // Whether the server asked for our certificate. Windows says whether it sent ours; Wine's
  // Schannel cannot tell, and then the certificate we gave is what a refusal is about.
  bool CertificateAsked();
  // The failure that a failed Schannel call names (SchannelFailure).
  TDeliveryOutcome StatusOutcome(SECURITY_STATUS status);
  // The stream's failure, or its end ("closed by the server"); a connection that the server
  // ended after it had asked for our certificate, without an alert: ClientCertRefused
  // (rsyslog checks its permitted peers after the handshake).
  TDeliveryOutcome StreamOutcome();
  // One InitializeSecurityContextW with `input` (null: none); its message for the server, if
  // any, in `output`, also when it failed (an alert: ISC_REQ_EXTENDED_ERROR).
  SECURITY_STATUS Initialize(SecBufferDesc* input, std::string& output);
  // The same on the bytes of Received; what it did not take (SECBUFFER_EXTRA) stays there for
  // the next call. An incomplete message, or a call to be made again, keeps them all.
  SECURITY_STATUS InitializeWithReceived(std::string& output);
  // A control token (a shutdown, an alert) and the message it makes, sent. False where
  // Schannel cannot make it: Wine's has no ApplyControlToken.
  bool SendControl(void* token, ULONG size);
};
