#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "transport/tls/CertificatePin.h"

// Why a report did not arrive at a server. Each has its own text, shown after "Error sending
// to SERVER:PORT" in the batch line (UDP's failures only where a failover server was offered
// the report too) and as the Test box's message.
enum class TDeliveryFailure {
  None,
  Settings,           // the delivery keys are in error (Detail says which key and why)
  UdpSocket,          // no UDP socket could be made (ErrorNumber)
  UdpSend,            // the datagram could not be sent (ErrorNumber; a server without an
                      // address: the platform's "address not available")
  NoTimeLeft,         // the servers before it took the time that the whole report has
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

// What one delivery came to, over any transport.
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

// A UDP failure: the batch line of a report offered to one server alone says only "Error
// sending to SERVER:PORT", as it always has.
bool IsDatagramFailure(TDeliveryFailure failure);

// One server that a report was offered to, written as the settings write it (the server text
// and the port text, the port empty when the settings give none), and what came of it.
struct TServerAttempt {
  std::string Server;
  std::string Port;
  TDeliveryOutcome Outcome;

  bool operator==(const TServerAttempt&) const = default;
};

// "SERVER:PORT", as the captions and lines name a server.
std::string ServerAndPort(const TServerAttempt& attempt);

// Each attempt's server and failure, "SERVER:PORT: FAILURE", joined by `separator`; without
// the insecure note, which the line says once.
std::string AttemptFailures(std::span<const TServerAttempt> attempts, TPinNotation pins,
                            std::string_view separator);

// "Sent to SERVER:PORT" naming the server that took the report (the last attempt), or "Error
// sending to SERVER:PORT" naming the first: the Test box's caption, and how the batch line of a
// report offered to one server starts.
std::string DeliveryCaption(std::span<const TServerAttempt> attempts);

// The one line that says a failover server took the report and why each one before it did not:
// "Sent to failover server SERVER:PORT (SERVER:PORT: FAILURE; ...)". For attempts whose last
// one delivered and that are more than one.
std::string FailoverLine(std::span<const TServerAttempt> attempts, TPinNotation pins);
