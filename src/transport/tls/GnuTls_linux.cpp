/*
 * Loads GnuTLS at run time and fills a TGnuTls with pointers to its functions. LoadGnuTls gives
 * LoadSharedLibrary the library's name and BindAll, which pairs each exported symbol with the
 * member that is to hold it. The loading happens inside the first call, and later calls read the
 * kept result.
 */
#include "transport/tls/GnuTls_linux.h"

#include "system/SharedLibrary_linux.h"

namespace {

// The name carries the ABI number 30, so the loader looks for that ABI and not for the unnumbered
// libgnutls.so, which is normally there only with the development package.
constexpr char kLibrary[] = "libgnutls.so.30";

// A member added to TGnuTls needs a line here too, or it keeps its null default. The symbol is a
// plain string that the compiler cannot compare with the member's type, so a wrong pair would
// still build and then call a function with the wrong signature.
void BindAll(TSharedLibrary& library, TGnuTls& t) {
  library.Bind("gnutls_init", t.Init);
  library.Bind("gnutls_deinit", t.Deinit);
  library.Bind("gnutls_priority_set_direct", t.PrioritySetDirect);
  library.Bind("gnutls_credentials_set", t.CredentialsSet);
  library.Bind("gnutls_server_name_set", t.ServerNameSet);
  library.Bind("gnutls_session_set_ptr", t.SessionSetPtr);
  library.Bind("gnutls_session_get_ptr", t.SessionGetPtr);
  library.Bind("gnutls_transport_set_ptr", t.TransportSetPtr);
  library.Bind("gnutls_transport_set_push_function", t.TransportSetPushFunction);
  library.Bind("gnutls_transport_set_pull_function", t.TransportSetPullFunction);
  library.Bind("gnutls_transport_set_errno", t.TransportSetErrno);
  library.Bind("gnutls_handshake", t.Handshake);
  library.Bind("gnutls_protocol_get_version", t.ProtocolGetVersion);
  library.Bind("gnutls_record_send", t.RecordSend);
  library.Bind("gnutls_record_recv", t.RecordRecv);
  library.Bind("gnutls_bye", t.Bye);
  library.Bind("gnutls_error_is_fatal", t.ErrorIsFatal);
  library.Bind("gnutls_alert_get", t.AlertGet);
  library.Bind("gnutls_alert_get_name", t.AlertGetName);
  library.Bind("gnutls_strerror", t.StrError);
  library.Bind("gnutls_certificate_free_credentials", t.CertificateFreeCredentials);
  // The member's name is shorter than the symbol's: the function tells whether the server asked
  // for a client certificate during the handshake.
  library.Bind("gnutls_certificate_client_get_request_status", t.CertificateRequested);
  library.Bind("gnutls_certificate_get_peers", t.CertificateGetPeers);
  library.Bind("gnutls_fingerprint", t.Fingerprint);
  library.Bind("gnutls_x509_crt_init", t.CrtInit);
  library.Bind("gnutls_x509_crt_deinit", t.CrtDeinit);
  library.Bind("gnutls_x509_crt_import", t.CrtImport);
  library.Bind("gnutls_x509_crt_get_subject_alt_name", t.CrtGetSubjectAltName);
  library.Bind("gnutls_x509_crt_get_dn_by_oid", t.CrtGetDnByOid);
  library.Bind("gnutls_x509_crt_get_activation_time", t.CrtGetActivationTime);
  library.Bind("gnutls_x509_crt_get_expiration_time", t.CrtGetExpirationTime);
  library.Bind("gnutls_x509_crt_get_key_purpose_oid", t.CrtGetKeyPurposeOid);
  library.Bind("gnutls_x509_crt_get_pk_algorithm", t.CrtGetPkAlgorithm);
  library.Bind("gnutls_x509_crt_get_signature_algorithm", t.CrtGetSignatureAlgorithm);
  library.Bind("gnutls_x509_crt_check_issuer", t.CrtCheckIssuer);
  library.Bind("gnutls_sign_get_hash_algorithm", t.SignGetHashAlgorithm);
  library.Bind("gnutls_x509_trust_list_init", t.TrustListInit);
  library.Bind("gnutls_x509_trust_list_deinit", t.TrustListDeinit);
  library.Bind("gnutls_x509_trust_list_add_trust_mem", t.TrustListAddTrustMem);
  library.Bind("gnutls_x509_trust_list_add_system_trust", t.TrustListAddSystemTrust);
  library.Bind("gnutls_x509_trust_list_verify_crt2", t.TrustListVerifyCrt2);
  library.Bind("gnutls_certificate_allocate_credentials", t.CertificateAllocateCredentials);
  library.Bind("gnutls_certificate_set_verify_function", t.CertificateSetVerifyFunction);
  // Also shortened: this is the call with which LoadClientCertificate imports the PKCS#12 bytes.
  library.Bind("gnutls_certificate_set_x509_simple_pkcs12_mem", t.CertificateSetPkcs12Mem);
  library.Bind("gnutls_pkcs12_init", t.Pkcs12Init);
  library.Bind("gnutls_pkcs12_deinit", t.Pkcs12Deinit);
  library.Bind("gnutls_pkcs12_import", t.Pkcs12Import);
  library.Bind("gnutls_pkcs12_get_bag", t.Pkcs12GetBag);
  library.Bind("gnutls_pkcs12_bag_init", t.Pkcs12BagInit);
  library.Bind("gnutls_pkcs12_bag_deinit", t.Pkcs12BagDeinit);
  library.Bind("gnutls_pkcs12_bag_decrypt", t.Pkcs12BagDecrypt);
  library.Bind("gnutls_pkcs12_bag_get_count", t.Pkcs12BagGetCount);
  library.Bind("gnutls_pkcs12_bag_get_type", t.Pkcs12BagGetType);
  // Stands apart from the other transport functions, which does no harm, since symbol and member
  // are matched by this line and not by their position.
  library.Bind("gnutls_transport_set_pull_timeout_function", t.TransportSetPullTimeoutFunction);
}

}  // namespace

const TGnuTls* LoadGnuTls(std::string& error) {
  // A function-local static is initialised once, even when several threads arrive together: the
  // others wait until it is done. A failed load is therefore kept like a successful one.
  static const auto kLoaded = LoadSharedLibrary<TGnuTls>(kLibrary, BindAll);
  return kLoaded.Get(error);
}
