/*
 * Gives the TLS code one table of GnuTLS function pointers in place of linked calls. Each member
 * takes its type from the library's own declaration and starts as null; LoadGnuTls hands out the
 * table once its pointers are bound. Code that uses GnuTLS gets the table as a `const TGnuTls&`
 * and calls through it, as LoadClientCertificate does.
 */
#pragma once

// GnuTLS's declarations only: nothing of it is linked. The library is loaded at run time by
// LoadGnuTls, so a program that sends over UDP or TCP never maps it.
#include <gnutls/gnutls.h>
#include <gnutls/pkcs12.h>
#include <gnutls/x509.h>

#include <string>

// The GnuTLS functions that one TLS delivery uses, bound from Debian's libgnutls30.
struct TGnuTls {
  // decltype only looks at the type and never evaluates `&gnutls_init`, so the program gets the
  // exact signature without needing the symbol at link time. The same holds for the members below.
  decltype(&gnutls_init) Init = nullptr;
  decltype(&gnutls_deinit) Deinit = nullptr;
  decltype(&gnutls_priority_set_direct) PrioritySetDirect = nullptr;
  // GnuTLS keeps a pointer to the credentials and makes no copy, so they must stay allocated until
  // the session is deinitialised.
  decltype(&gnutls_credentials_set) CredentialsSet = nullptr;
  decltype(&gnutls_server_name_set) ServerNameSet = nullptr;
  // The pointer stored here comes back through SessionGetPtr, which lets a callback that is given
  // only the session find its own object.
  decltype(&gnutls_session_set_ptr) SessionSetPtr = nullptr;
  decltype(&gnutls_session_get_ptr) SessionGetPtr = nullptr;
  decltype(&gnutls_transport_set_ptr) TransportSetPtr = nullptr;
  decltype(&gnutls_transport_set_push_function) TransportSetPushFunction = nullptr;
  decltype(&gnutls_transport_set_pull_function) TransportSetPullFunction = nullptr;
  // Goes with a custom pull function: through it GnuTLS asks whether data arrives within a number
  // of milliseconds.
  decltype(&gnutls_transport_set_pull_timeout_function) TransportSetPullTimeoutFunction = nullptr;
  // Lets a push or pull callback tell the session why it failed, for example EAGAIN, without
  // relying on the global errno.
  decltype(&gnutls_transport_set_errno) TransportSetErrno = nullptr;
  decltype(&gnutls_handshake) Handshake = nullptr;
  decltype(&gnutls_protocol_get_version) ProtocolGetVersion = nullptr;
  decltype(&gnutls_record_send) RecordSend = nullptr;
  // Gives the number of bytes read, 0 when the peer has closed the TLS stream, or a negative error
  // code; ErrorIsFatal tells whether the session can go on after such a code.
  decltype(&gnutls_record_recv) RecordRecv = nullptr;
  decltype(&gnutls_bye) Bye = nullptr;
  decltype(&gnutls_error_is_fatal) ErrorIsFatal = nullptr;
  decltype(&gnutls_alert_get) AlertGet = nullptr;
  decltype(&gnutls_alert_get_name) AlertGetName = nullptr;
  decltype(&gnutls_strerror) StrError = nullptr;
  decltype(&gnutls_certificate_allocate_credentials) CertificateAllocateCredentials = nullptr;
  decltype(&gnutls_certificate_free_credentials) CertificateFreeCredentials = nullptr;
  // The callback runs during the handshake once the peer's certificate has come; a non-zero return
  // ends the handshake.
  decltype(&gnutls_certificate_set_verify_function) CertificateSetVerifyFunction = nullptr;
  decltype(&gnutls_certificate_set_x509_simple_pkcs12_mem) CertificateSetPkcs12Mem = nullptr;
  decltype(&gnutls_pkcs12_init) Pkcs12Init = nullptr;
  decltype(&gnutls_pkcs12_deinit) Pkcs12Deinit = nullptr;
  decltype(&gnutls_pkcs12_import) Pkcs12Import = nullptr;
  decltype(&gnutls_pkcs12_get_bag) Pkcs12GetBag = nullptr;
  decltype(&gnutls_pkcs12_bag_init) Pkcs12BagInit = nullptr;
  decltype(&gnutls_pkcs12_bag_deinit) Pkcs12BagDeinit = nullptr;
  decltype(&gnutls_pkcs12_bag_decrypt) Pkcs12BagDecrypt = nullptr;
  decltype(&gnutls_pkcs12_bag_get_count) Pkcs12BagGetCount = nullptr;
  decltype(&gnutls_pkcs12_bag_get_type) Pkcs12BagGetType = nullptr;
  decltype(&gnutls_certificate_client_get_request_status) CertificateRequested = nullptr;
  // The list belongs to the session and is not freed by the caller; it is null when the peer sent
  // no certificate.
  decltype(&gnutls_certificate_get_peers) CertificateGetPeers = nullptr;
  decltype(&gnutls_fingerprint) Fingerprint = nullptr;
  decltype(&gnutls_x509_crt_init) CrtInit = nullptr;
  decltype(&gnutls_x509_crt_deinit) CrtDeinit = nullptr;
  decltype(&gnutls_x509_crt_import) CrtImport = nullptr;
  decltype(&gnutls_x509_crt_get_subject_alt_name) CrtGetSubjectAltName = nullptr;
  decltype(&gnutls_x509_crt_get_dn_by_oid) CrtGetDnByOid = nullptr;
  decltype(&gnutls_x509_crt_get_activation_time) CrtGetActivationTime = nullptr;
  decltype(&gnutls_x509_crt_get_expiration_time) CrtGetExpirationTime = nullptr;
  decltype(&gnutls_x509_crt_get_key_purpose_oid) CrtGetKeyPurposeOid = nullptr;
  decltype(&gnutls_x509_crt_get_pk_algorithm) CrtGetPkAlgorithm = nullptr;
  decltype(&gnutls_x509_crt_get_signature_algorithm) CrtGetSignatureAlgorithm = nullptr;
  decltype(&gnutls_x509_crt_check_issuer) CrtCheckIssuer = nullptr;
  decltype(&gnutls_sign_get_hash_algorithm) SignGetHashAlgorithm = nullptr;
  decltype(&gnutls_x509_trust_list_init) TrustListInit = nullptr;
  // The second argument chooses whether the certificates in the list are freed with it;
  // TTrustListDeleter passes 1, so they are.
  decltype(&gnutls_x509_trust_list_deinit) TrustListDeinit = nullptr;
  decltype(&gnutls_x509_trust_list_add_trust_mem) TrustListAddTrustMem = nullptr;
  decltype(&gnutls_x509_trust_list_add_system_trust) TrustListAddSystemTrust = nullptr;
  // The return value only says whether the check could be carried out. The verdict on the chain
  // comes in a separate status, where 0 means that no fault was found.
  decltype(&gnutls_x509_trust_list_verify_crt2) TrustListVerifyCrt2 = nullptr;
};

// The library, loaded and bound at the first call (dlopen of libgnutls.so.30) and kept until
// the process ends; null when it cannot be, with `error` saying why.
const TGnuTls* LoadGnuTls(std::string& error);
