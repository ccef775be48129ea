/*
 * Sorts the number of a server's alert into one of three failures: version or cipher, our
 * certificate, or the handshake in general. It keeps no state; the flag matters for a single
 * alert.
 */
#include "transport/tls/TlsAlert.h"

namespace {

constexpr int kHandshakeFailure = 40;
constexpr int kBadCertificate = 42;
constexpr int kUnsupportedCertificate = 43;
constexpr int kCertificateRevoked = 44;
constexpr int kCertificateExpired = 45;
constexpr int kCertificateUnknown = 46;
constexpr int kUnknownCa = 48;
constexpr int kAccessDenied = 49;
constexpr int kProtocolVersion = 70;
constexpr int kInsufficientSecurity = 71;
constexpr int kCertificateRequired = 116;

}  // namespace

TDeliveryFailure FailureForServerAlert(int alert, bool client_certificate_requested) {
  switch (alert) {
    case kProtocolVersion:
    case kInsufficientSecurity:
      return TDeliveryFailure::VersionOrCipher;
    case kHandshakeFailure:
      // Alert 40 has no certificate meaning unless one was requested: 40 with false gives
      // VersionOrCipher.
      return client_certificate_requested ? TDeliveryFailure::ClientCertRefused
                                          : TDeliveryFailure::VersionOrCipher;
    case kBadCertificate:
    case kUnsupportedCertificate:
    case kCertificateRevoked:
    case kCertificateExpired:
    case kCertificateUnknown:
    case kUnknownCa:
    case kAccessDenied:
    case kCertificateRequired:
      // The flag is not asked here, so 116 gives ClientCertRefused even with false.
      return TDeliveryFailure::ClientCertRefused;
    // Also takes numbers that are no known alert.
    default:
      return TDeliveryFailure::HandshakeFailed;
  }
}
