#pragma once

#include <string>

#include "transport/tls/CryptHandles_win32.h"

// The certificate and key of TlsClientCert for one delivery. Schannel signs with the key in
// another process (the LSA), which cannot reach a key kept only in ours
// (PKCS12_NO_PERSIST_KEY): the key goes into the account's key store under a name of its own,
// and is deleted from there when this ends.
class TClientCertificate {
 public:
  TClientCertificate() = default;
  ~TClientCertificate();
  TClientCertificate(const TClientCertificate&) = delete;
  TClientCertificate& operator=(const TClientCertificate&) = delete;

  // Imports the PKCS#12 file at `path` (no password: the empty one, or none); false with
  // `error` set (TlsFileError: not a regular file, not a PKCS#12 file, protected by a password,
  // no certificate in it, key and certificate do not belong together) when it cannot be used.
  bool Load(const std::string& path, std::string& error);
  // Takes the certificate of the machine's store that TlsClientCertStore `selector` selects
  // (FindMachineCertificate); its key stays there and is never deleted.
  bool LoadFromMachineStore(const std::string& selector, std::string& error);
  PCCERT_CONTEXT Get() const { return certificate_.get(); }

 private:
  TCertStore store_;
  TCertContext certificate_;
  bool imported_ = false;  // its key was stored by Load, and is deleted at the end
};

// Schannel credentials for connections to servers: TLS 1.3 and 1.2, nothing older; the
// server's certificate left to our own check (manual validation); the client certificate only
// when one is given, never one that Schannel picks itself.
class TSchannelCredentials {
 public:
  TSchannelCredentials() = default;
  ~TSchannelCredentials();
  TSchannelCredentials(const TSchannelCredentials&) = delete;
  TSchannelCredentials& operator=(const TSchannelCredentials&) = delete;

  // Acquires them with `client` (may be null): SCH_CREDENTIALS, which offers TLS 1.3 where
  // Windows has it (Windows 10 1809 and later take it); where it is refused, SCHANNEL_CRED with
  // 1.3 and 1.2, then 1.2 alone. The status of the last attempt.
  SECURITY_STATUS Acquire(PCCERT_CONTEXT client);
  CredHandle* Get() { return acquired_ ? &handle_ : nullptr; }

 private:
  CredHandle handle_{};
  bool acquired_ = false;
};
