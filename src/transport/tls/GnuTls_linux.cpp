#include "transport/tls/GnuTls_linux.h"

#include <dlfcn.h>

namespace {

constexpr char kLibrary[] = "libgnutls.so.30";

template <typename TFunction>
bool Bind(void* library, const char* name, TFunction& function, std::string& missing) {
  function = reinterpret_cast<TFunction>(dlsym(library, name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

// False, with the first missing name, when the library lacks any of them; every name is
// bound either way.
bool BindAll(void* library, TGnuTls& t, std::string& missing) {
  bool all = true;
  const auto bind = [&](const char* name, auto& function) {
    all = Bind(library, name, function, missing) && all;
  };
  bind("gnutls_init", t.Init);
  bind("gnutls_deinit", t.Deinit);
  bind("gnutls_priority_set_direct", t.PrioritySetDirect);
  bind("gnutls_credentials_set", t.CredentialsSet);
  bind("gnutls_server_name_set", t.ServerNameSet);
  bind("gnutls_session_set_ptr", t.SessionSetPtr);
  bind("gnutls_session_get_ptr", t.SessionGetPtr);
  bind("gnutls_transport_set_ptr", t.TransportSetPtr);
  bind("gnutls_transport_set_push_function", t.TransportSetPushFunction);
  bind("gnutls_transport_set_pull_function", t.TransportSetPullFunction);
  bind("gnutls_transport_set_errno", t.TransportSetErrno);
  bind("gnutls_handshake", t.Handshake);
  bind("gnutls_protocol_get_version", t.ProtocolGetVersion);
  bind("gnutls_record_send", t.RecordSend);
  bind("gnutls_record_recv", t.RecordRecv);
  bind("gnutls_bye", t.Bye);
  bind("gnutls_error_is_fatal", t.ErrorIsFatal);
  bind("gnutls_alert_get", t.AlertGet);
  bind("gnutls_alert_get_name", t.AlertGetName);
  bind("gnutls_strerror", t.StrError);
  bind("gnutls_certificate_free_credentials", t.CertificateFreeCredentials);
  bind("gnutls_certificate_client_get_request_status", t.CertificateRequested);
  bind("gnutls_certificate_get_peers", t.CertificateGetPeers);
  bind("gnutls_fingerprint", t.Fingerprint);
  bind("gnutls_x509_crt_init", t.CrtInit);
  bind("gnutls_x509_crt_deinit", t.CrtDeinit);
  bind("gnutls_x509_crt_import", t.CrtImport);
  bind("gnutls_x509_crt_get_subject_alt_name", t.CrtGetSubjectAltName);
  bind("gnutls_x509_crt_get_dn_by_oid", t.CrtGetDnByOid);
  bind("gnutls_x509_crt_get_activation_time", t.CrtGetActivationTime);
  bind("gnutls_x509_crt_get_expiration_time", t.CrtGetExpirationTime);
  bind("gnutls_x509_crt_get_key_purpose_oid", t.CrtGetKeyPurposeOid);
  bind("gnutls_x509_crt_get_pk_algorithm", t.CrtGetPkAlgorithm);
  bind("gnutls_x509_crt_get_signature_algorithm", t.CrtGetSignatureAlgorithm);
  bind("gnutls_x509_crt_check_issuer", t.CrtCheckIssuer);
  bind("gnutls_sign_get_hash_algorithm", t.SignGetHashAlgorithm);
  bind("gnutls_x509_trust_list_init", t.TrustListInit);
  bind("gnutls_x509_trust_list_deinit", t.TrustListDeinit);
  bind("gnutls_x509_trust_list_add_trust_mem", t.TrustListAddTrustMem);
  bind("gnutls_x509_trust_list_add_system_trust", t.TrustListAddSystemTrust);
  bind("gnutls_x509_trust_list_verify_crt2", t.TrustListVerifyCrt2);
  bind("gnutls_certificate_allocate_credentials", t.CertificateAllocateCredentials);
  bind("gnutls_certificate_set_verify_function", t.CertificateSetVerifyFunction);
  bind("gnutls_certificate_set_x509_simple_pkcs12_mem", t.CertificateSetPkcs12Mem);
  bind("gnutls_pkcs12_init", t.Pkcs12Init);
  bind("gnutls_pkcs12_deinit", t.Pkcs12Deinit);
  bind("gnutls_pkcs12_import", t.Pkcs12Import);
  bind("gnutls_pkcs12_get_bag", t.Pkcs12GetBag);
  bind("gnutls_pkcs12_bag_init", t.Pkcs12BagInit);
  bind("gnutls_pkcs12_bag_deinit", t.Pkcs12BagDeinit);
  bind("gnutls_pkcs12_bag_decrypt", t.Pkcs12BagDecrypt);
  bind("gnutls_pkcs12_bag_get_count", t.Pkcs12BagGetCount);
  bind("gnutls_pkcs12_bag_get_type", t.Pkcs12BagGetType);
  bind("gnutls_transport_set_pull_timeout_function", t.TransportSetPullTimeoutFunction);
  return all;
}

struct TLoaded {
  TGnuTls Functions;
  std::string Error;  // empty: loaded and bound
};

TLoaded Load() {
  TLoaded loaded;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    loaded.Error = reason != nullptr ? reason : kLibrary;
    return loaded;
  }
  std::string missing;
  if (!BindAll(library, loaded.Functions, missing)) {
    loaded.Error = std::string(kLibrary) + " has no " + missing;
  }
  // Never closed: the library keeps process-wide state up to the process's end.
  return loaded;
}

}  // namespace

const TGnuTls* LoadGnuTls(std::string& error) {
  static const TLoaded kLoaded = Load();
  error = kLoaded.Error;
  return kLoaded.Error.empty() ? &kLoaded.Functions : nullptr;
}
