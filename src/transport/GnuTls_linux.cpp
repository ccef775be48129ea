#include "transport/GnuTls_linux.h"

#include <dlfcn.h>

namespace {

constexpr char kLibrary[] = "libgnutls.so.30";

template <typename TFunction>
bool Bind(void* library, const char* name, TFunction& function, std::string& missing) {
  function = reinterpret_cast<TFunction>(dlsym(library, name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

// False, with the first missing name, when the library lacks any of them.
bool BindAll(void* l, TGnuTls& t, std::string& missing) {
  // & rather than &&: every name is bound, so `missing` is the first one missing.
  return Bind(l, "gnutls_init", t.Init, missing) & Bind(l, "gnutls_deinit", t.Deinit, missing) &
         Bind(l, "gnutls_priority_set_direct", t.PrioritySetDirect, missing) &
         Bind(l, "gnutls_credentials_set", t.CredentialsSet, missing) &
         Bind(l, "gnutls_server_name_set", t.ServerNameSet, missing) &
         Bind(l, "gnutls_session_set_ptr", t.SessionSetPtr, missing) &
         Bind(l, "gnutls_session_get_ptr", t.SessionGetPtr, missing) &
         Bind(l, "gnutls_transport_set_ptr", t.TransportSetPtr, missing) &
         Bind(l, "gnutls_transport_set_push_function", t.TransportSetPushFunction, missing) &
         Bind(l, "gnutls_transport_set_pull_function", t.TransportSetPullFunction, missing) &
         Bind(l, "gnutls_transport_set_pull_timeout_function", t.TransportSetPullTimeoutFunction,
              missing) &
         Bind(l, "gnutls_transport_set_errno", t.TransportSetErrno, missing) &
         Bind(l, "gnutls_handshake", t.Handshake, missing) &
         Bind(l, "gnutls_record_send", t.RecordSend, missing) &
         Bind(l, "gnutls_record_recv", t.RecordRecv, missing) &
         Bind(l, "gnutls_bye", t.Bye, missing) &
         Bind(l, "gnutls_error_is_fatal", t.ErrorIsFatal, missing) &
         Bind(l, "gnutls_alert_get", t.AlertGet, missing) &
         Bind(l, "gnutls_alert_get_name", t.AlertGetName, missing) &
         Bind(l, "gnutls_strerror", t.StrError, missing) &
         Bind(l, "gnutls_certificate_allocate_credentials", t.CertificateAllocateCredentials,
              missing) &
         Bind(l, "gnutls_certificate_free_credentials", t.CertificateFreeCredentials, missing) &
         Bind(l, "gnutls_certificate_set_verify_function", t.CertificateSetVerifyFunction,
              missing) &
         Bind(l, "gnutls_certificate_set_x509_simple_pkcs12_file", t.CertificateSetPkcs12File,
              missing) &
         Bind(l, "gnutls_certificate_client_get_request_status", t.CertificateRequested, missing) &
         Bind(l, "gnutls_certificate_get_peers", t.CertificateGetPeers, missing) &
         Bind(l, "gnutls_fingerprint", t.Fingerprint, missing) &
         Bind(l, "gnutls_x509_crt_init", t.CrtInit, missing) &
         Bind(l, "gnutls_x509_crt_deinit", t.CrtDeinit, missing) &
         Bind(l, "gnutls_x509_crt_import", t.CrtImport, missing) &
         Bind(l, "gnutls_x509_crt_get_subject_alt_name", t.CrtGetSubjectAltName, missing) &
         Bind(l, "gnutls_x509_crt_get_dn_by_oid", t.CrtGetDnByOid, missing) &
         Bind(l, "gnutls_x509_crt_get_activation_time", t.CrtGetActivationTime, missing) &
         Bind(l, "gnutls_x509_crt_get_expiration_time", t.CrtGetExpirationTime, missing) &
         Bind(l, "gnutls_x509_trust_list_init", t.TrustListInit, missing) &
         Bind(l, "gnutls_x509_trust_list_deinit", t.TrustListDeinit, missing) &
         Bind(l, "gnutls_x509_trust_list_add_trust_file", t.TrustListAddTrustFile, missing) &
         Bind(l, "gnutls_x509_trust_list_add_system_trust", t.TrustListAddSystemTrust, missing) &
         Bind(l, "gnutls_x509_trust_list_verify_crt2", t.TrustListVerifyCrt2, missing);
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
