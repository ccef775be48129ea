#pragma once

#include <cstdint>
#include <string>

#include "transport/DeliveryOutcome.h"
#include "transport/tls/ServerCertificate.h"

// Schannel tells the alerts of the server only through the SECURITY_STATUS (winerror.h) that
// the failed InitializeSecurityContextW or DecryptMessage returns; no call gives the alert's
// number. These are read as the alert they stand for and named by FailureForServerAlert:
//   SEC_E_ILLEGAL_MESSAGE       handshake_failure (40), Schannel's word for most fatal alerts
//   SEC_E_UNSUPPORTED_FUNCTION  protocol_version (70)
//   SEC_E_ALGORITHM_MISMATCH    insufficient_security (71): no cipher in common
//   SEC_E_CERT_UNKNOWN          certificate_unknown (46)   (bad_certificate, unsupported one)
//   SEC_E_CERT_EXPIRED          certificate_expired (45)
//   SEC_E_UNTRUSTED_ROOT        unknown_ca (48)
//   CRYPT_E_REVOKED             certificate_revoked (44)
//   SEC_E_LOGON_DENIED          access_denied (49)
// (our own check of the server never lets Schannel judge its certificate, so the certificate
// codes are about ours). SEC_E_INCOMPLETE_CREDENTIALS (the server wants a certificate that we
// do not have) is ClientCertRefused. Everything else is HandshakeFailed, with the status in
// Detail; so is SEC_E_INTERNAL_ERROR, which is all that Wine's Schannel answers to an alert.
TDeliveryOutcome SchannelFailure(uint32_t status, bool client_certificate_requested);

// "SEC_E_ILLEGAL_MESSAGE (0x80090326)"; a code without a name here only as "0x8009xxxx".
std::string SchannelStatusText(uint32_t status);

// The version that a handshake negotiated, from SecPkgContext_ConnectionInfo's dwProtocol
// (SP_PROT_*_CLIENT of schannel.h); Unknown for anything else, which is refused as well.
TTlsVersion SchannelProtocolVersion(uint32_t protocol);
