#pragma once

#include <optional>
#include <string>

#include "transport/tls/CertificatePin.h"

// Why a report sent over TCP or TLS did not arrive. Each has its own text, shown after
// "Error sending to SERVER:PORT" in the batch line and as the Test box's message.
enum class TDeliveryFailure {
  None,
  Settings,           // the transport keys name no delivery (Detail says which key and why)
  TlsUnavailable,     // this machine or build cannot make TLS connections (Detail says why)
  NoAddress,          // the server has no address to connect to
  Refused,            // the server's machine refused the connection
  NoAnswerInTime,     // connect, handshake and send did not end within the delivery limit
  ConnectionFailed,   // the connection could not be made (ErrorNumber)
  ConnectionLost,     // the connection broke while sending or in the handshake (ErrorNumber)
  NotTrusted,         // the server's certificate leads to no trusted certificate authority
  NameMismatch,       // the server's certificate is not for the expected name (Detail)
  PinMismatch,        // the server's certificate is not the pinned one
  Expired,            // the server's certificate (or its chain) is outside its validity
  TooWeak,            // a key or signature of the server's chain is too weak (Detail)
  NotForServers,      // the server's certificate has a key usage that excludes servers
  ClientCertRefused,  // the server refused our client certificate, or wanted one
  VersionOrCipher,    // no TLS version (1.2 at least) or cipher in common, or one below 1.2
  HandshakeFailed,    // any other TLS failure (Detail: the library's words)
};

// What one TCP or TLS delivery came to.
struct TDeliveryOutcome {
  TDeliveryFailure Failure = TDeliveryFailure::None;
  int ErrorNumber = 0;  // the platform's error number, where the failure has one
  std::string Detail;   // the key, the expected name or the library's words, where it has one
  // The server's certificate when it was refused, so that an administrator can pin it.
  std::optional<TSha256Digest> RefusedCertificate;
  bool Insecure = false;  // TlsInsecure: the server was not checked

  bool Delivered() const { return Failure == TDeliveryFailure::None; }
  bool operator==(const TDeliveryOutcome&) const = default;
};

// The failure in words, for the batch line and the Test box: "connection refused",
// "certificate not trusted (sha256:AB:...)", "name mismatch: not for logs.example.com
// (sha256:...)", "connection lost [104]"; then, in insecure mode, InsecureNote in parentheses.
// Empty for a delivery without failure. `pins`: how a refused certificate's fingerprint is written.
std::string FailureText(const TDeliveryOutcome& outcome, TPinNotation pins = TPinNotation::Colons);

// Said on every report that TlsInsecure sends, delivered or not.
inline constexpr char kInsecureNote[] = "TlsInsecure=1: the server is not checked";
