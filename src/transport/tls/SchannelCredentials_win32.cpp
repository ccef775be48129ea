#include "transport/tls/SchannelCredentials_win32.h"

#include <vector>

#include "transport/tls/SchannelMachineStore_win32.h"
#include "transport/tls/TlsFiles.h"

namespace {

constexpr DWORD kOurProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
constexpr DWORD kCredentialFlags =
    SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;

// Where the key of `certificate` was stored by PFXImportCertStore; empty when it has none.
std::vector<BYTE> KeyProviderInfo(PCCERT_CONTEXT certificate) {
  DWORD size = 0;
  if (!SchannelApi().CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID,
                                                       nullptr, &size)) {
    return {};
  }
  std::vector<BYTE> info(size);
  if (!SchannelApi().CertGetCertificateContextProperty(certificate, CERT_KEY_PROV_INFO_PROP_ID,
                                                       info.data(), &size)) {
    return {};
  }
  return info;
}

// Deletes the stored key: from its CNG key storage provider (provider type 0) or from its
// CryptoAPI key container.
void DeleteStoredKey(PCCERT_CONTEXT certificate) {
  std::vector<BYTE> buffer = KeyProviderInfo(certificate);
  if (buffer.empty()) return;
  const auto& info = *reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer.data());
  if (info.dwProvType == 0) {
    NCRYPT_PROV_HANDLE provider = 0;
    if (SchannelApi().NCryptOpenStorageProvider(&provider, info.pwszProvName, 0) != ERROR_SUCCESS)
      return;
    NCRYPT_KEY_HANDLE key = 0;
    if (SchannelApi().NCryptOpenKey(provider, &key, info.pwszContainerName, 0,
                                    info.dwFlags & NCRYPT_MACHINE_KEY_FLAG) == ERROR_SUCCESS) {
      SchannelApi().NCryptDeleteKey(key, 0);  // frees the key's handle too
    }
    SchannelApi().NCryptFreeObject(provider);
    return;
  }
  HCRYPTPROV ignored = 0;
  CryptAcquireContextW(&ignored, info.pwszContainerName, info.pwszProvName, info.dwProvType,
                       CRYPT_DELETEKEYSET | (info.dwFlags & CRYPT_MACHINE_KEYSET));
}

HCERTSTORE ImportPkcs12(std::string& bytes) {
  CRYPT_DATA_BLOB blob{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  // "No password" is written two ways (RFC 7292 appendix B.1): the empty string, or none.
  HCERTSTORE store = SchannelApi().PFXImportCertStore(&blob, L"", CRYPT_USER_KEYSET);
  if (store == nullptr) store = SchannelApi().PFXImportCertStore(&blob, nullptr, CRYPT_USER_KEYSET);
  return store;
}

}  // namespace

TClientCertificate::~TClientCertificate() {
  if (certificate_ != nullptr && imported_) DeleteStoredKey(certificate_.get());
}

bool TClientCertificate::Load(const std::string& path, std::string& error) {
  std::string bytes;
  error = ReadTlsFile(TTlsFileKey::ClientCert, path, bytes);
  if (!error.empty()) return false;
  const auto refuse = [&](TTlsFileProblem problem) {
    error = TlsFileError(TTlsFileKey::ClientCert, path, problem);
    return false;
  };
  store_.reset(ImportPkcs12(bytes));
  if (store_ == nullptr) {
    const DWORD number = GetLastError();
    return refuse(number == ERROR_INVALID_PASSWORD ? TTlsFileProblem::PasswordProtected
                                                   : TTlsFileProblem::NotPkcs12);
  }
  // The certificate that came with the key; its issuers come without one.
  bool certificates = false;
  PCCERT_CONTEXT next = nullptr;
  while ((next = SchannelApi().CertEnumCertificatesInStore(store_.get(), next)) != nullptr) {
    certificates = true;
    if (!KeyProviderInfo(next).empty()) {
      certificate_.reset(next);
      imported_ = true;
      return true;
    }
  }
  return refuse(certificates ? TTlsFileProblem::KeyMismatch : TTlsFileProblem::NoCertificate);
}

bool TClientCertificate::LoadFromMachineStore(const std::string& selector, std::string& error) {
  certificate_ = FindMachineCertificate(selector, error);
  return certificate_ != nullptr;
}

TSchannelCredentials::~TSchannelCredentials() {
  if (acquired_) SchannelApi().Sspi->FreeCredentialsHandle(&handle_);
}

SECURITY_STATUS TSchannelCredentials::Acquire(PCCERT_CONTEXT client) {
  auto acquire = [&](void* data) {
    TimeStamp expiry{};
    const SECURITY_STATUS status = SchannelApi().Sspi->AcquireCredentialsHandleW(
        nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, data, nullptr,
        nullptr, &handle_, &expiry);
    acquired_ = status == SEC_E_OK;
    return status;
  };
  PCCERT_CONTEXT certificates[] = {client};
  TLS_PARAMETERS parameters{};
  parameters.grbitDisabledProtocols = ~kOurProtocols;
  SCH_CREDENTIALS credentials{};
  credentials.dwVersion = SCH_CREDENTIALS_VERSION;
  credentials.cCreds = client != nullptr ? 1 : 0;
  credentials.paCred = certificates;
  credentials.dwFlags = kCredentialFlags;
  credentials.cTlsParameters = 1;
  credentials.pTlsParameters = &parameters;
  SECURITY_STATUS status = acquire(&credentials);
  // Before Windows 10 1809: the older structure, which names the versions to offer.
  for (const DWORD protocols : {kOurProtocols, static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT)}) {
    if (acquired_) break;
    SCHANNEL_CRED older{};
    older.dwVersion = SCHANNEL_CRED_VERSION;
    older.cCreds = credentials.cCreds;
    older.paCred = certificates;
    older.grbitEnabledProtocols = protocols;
    older.dwFlags = kCredentialFlags;
    status = acquire(&older);
  }
  return status;
}
