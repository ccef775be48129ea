/*
 * Translates Schannel's status codes and protocol bits into the delivery code's own failures,
 * texts and versions by searching two constant tables. The codes are spelled as numbers, so no
 * Windows header is needed here. One lookup serves both the text and the failure, and a code that
 * it does not find is an ordinary case: hex digits as text, HandshakeFailed as failure.
 */
#include "transport/tls/SchannelStatus.h"

#include <array>

#include "transport/tls/TlsAlert.h"

namespace {

struct TStatus {
  uint32_t Code;
  const char* Name;
  int Alert;  // the alert that it stands for; 0: none
};

// The codes of winerror.h that the TLS calls return, and the alerts (RFC 8446 section 6) that
// Schannel reports through them.
constexpr std::array<TStatus, 20> kStatuses = {{
    {0x80090326, "SEC_E_ILLEGAL_MESSAGE", 40},
    {0x80090302, "SEC_E_UNSUPPORTED_FUNCTION", 70},
    {0x80090331, "SEC_E_ALGORITHM_MISMATCH", 71},
    {0x80090327, "SEC_E_CERT_UNKNOWN", 46},
    {0x80090328, "SEC_E_CERT_EXPIRED", 45},
    {0x80090325, "SEC_E_UNTRUSTED_ROOT", 48},
    {0x80092010, "CRYPT_E_REVOKED", 44},
    {0x8009030C, "SEC_E_LOGON_DENIED", 49},
    {0x80090320, "SEC_E_INCOMPLETE_CREDENTIALS", 0},
    {0x80090304, "SEC_E_INTERNAL_ERROR", 0},
    {0x80090308, "SEC_E_INVALID_TOKEN", 0},
    {0x80090301, "SEC_E_INVALID_HANDLE", 0},
    {0x8009030F, "SEC_E_MESSAGE_ALTERED", 0},
    {0x80090330, "SEC_E_DECRYPT_FAILURE", 0},
    {0x80090317, "SEC_E_CONTEXT_EXPIRED", 0},
    {0x80090310, "SEC_E_OUT_OF_SEQUENCE", 0},
    {0x8009030D, "SEC_E_UNKNOWN_CREDENTIALS", 0},
    {0x8009030E, "SEC_E_NO_CREDENTIALS", 0},
    {0x80090322, "SEC_E_WRONG_PRINCIPAL", 0},
    {0x80090300, "SEC_E_INSUFFICIENT_MEMORY", 0},
}};

// The table has this code too, for its name, but with alert 0; SchannelFailure must therefore test
// for it separately.
constexpr uint32_t kIncompleteCredentials = 0x80090320;

// The client's bits of SP_PROT_* (schannel.h).
struct TProtocol {
  uint32_t Bits;
  TTlsVersion Version;
};
constexpr std::array<TProtocol, 5> kProtocols = {{
    {0x00000020, TTlsVersion::Ssl3},
    {0x00000080, TTlsVersion::Tls10},
    {0x00000200, TTlsVersion::Tls11},
    {0x00000800, TTlsVersion::Tls12},
    {0x00002000, TTlsVersion::Tls13},
}};

// Null for a code without a row; a found row lives in the constant table, so the pointer stays
// valid.
const TStatus* Find(uint32_t status) {
  for (const TStatus& known : kStatuses) {
    if (known.Code == status) return &known;
  }
  return nullptr;
}

}  // namespace

std::string SchannelStatusText(uint32_t status) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "0x";
  // Eight digits from the top four bits down, leading zeros kept: 0x00090312 gives '9' at shift
  // 16. `shift` must be signed, since the loop ends when it reaches -4.
  for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[status >> shift & 0xF];
  const TStatus* known = Find(status);
  return known == nullptr ? hex : std::string(known->Name) + " (" + hex + ")";
}

TDeliveryOutcome SchannelFailure(uint32_t status, bool client_certificate_requested) {
  TDeliveryOutcome outcome;
  const TStatus* known = Find(status);
  // Comes before the alert lookup, where alert 0 would turn it into HandshakeFailed.
  if (status == kIncompleteCredentials) {
    outcome.Failure = TDeliveryFailure::ClientCertRefused;
    outcome.Detail = "the server wants a client certificate";
    return outcome;
  }
  // 0x80090326 becomes alert 40, which `client_certificate_requested` then turns into
  // ClientCertRefused or VersionOrCipher.
  outcome.Failure = known != nullptr && known->Alert != 0
                        ? FailureForServerAlert(known->Alert, client_certificate_requested)
                        : TDeliveryFailure::HandshakeFailed;
  // Tests the outcome, not the row, so an alert that FailureForServerAlert itself calls
  // HandshakeFailed gets the status text too.
  if (outcome.Failure == TDeliveryFailure::HandshakeFailed) {
    outcome.Detail = SchannelStatusText(status);
  }
  return outcome;
}

TTlsVersion SchannelProtocolVersion(uint32_t protocol) {
  for (const TProtocol& known : kProtocols) {
    // Equality, not a bit test: 0x00000A00 holds the bits of both TLS 1.1 and TLS 1.2, equals
    // neither row and ends as Unknown.
    if (protocol == known.Bits) return known.Version;
  }
  return TTlsVersion::Unknown;
}
