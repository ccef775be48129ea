#pragma once

#include "transport/tls/Schannel_win32.h"

#include <ncrypt.h>

#include <string>

// The functions of Windows' TLS and certificate libraries that the TLS client calls: SSPI's
// table (secur32.dll) and those of crypt32.dll and ncrypt.dll, loaded from the system folder at
// the first TLS delivery and kept for the process's life. A UDP or TCP run maps none of them
// (crypt32 brings bcrypt with it, and secur32 its security packages).
struct TSchannelApi {
  const SecurityFunctionTableW* Sspi = nullptr;  // every function that it names is there
  decltype(&::CertOpenStore) CertOpenStore = nullptr;
  decltype(&::CertCloseStore) CertCloseStore = nullptr;
  decltype(&::CertAddEncodedCertificateToStore) CertAddEncodedCertificateToStore = nullptr;
  decltype(&::CertAddStoreToCollection) CertAddStoreToCollection = nullptr;
  decltype(&::CertEnumCertificatesInStore) CertEnumCertificatesInStore = nullptr;
  decltype(&::CertFreeCertificateContext) CertFreeCertificateContext = nullptr;
  decltype(&::CertDuplicateCertificateContext) CertDuplicateCertificateContext = nullptr;
  decltype(&::CertGetCertificateContextProperty) CertGetCertificateContextProperty = nullptr;
  decltype(&::CertFindExtension) CertFindExtension = nullptr;
  decltype(&::CertVerifyTimeValidity) CertVerifyTimeValidity = nullptr;
  decltype(&::CertGetPublicKeyLength) CertGetPublicKeyLength = nullptr;
  decltype(&::CryptDecodeObjectEx) CryptDecodeObjectEx = nullptr;
  decltype(&::CryptHashCertificate2) CryptHashCertificate2 = nullptr;
  decltype(&::CertCreateCertificateChainEngine) CertCreateCertificateChainEngine = nullptr;
  decltype(&::CertFreeCertificateChainEngine) CertFreeCertificateChainEngine = nullptr;
  decltype(&::CertGetCertificateChain) CertGetCertificateChain = nullptr;
  decltype(&::CertFreeCertificateChain) CertFreeCertificateChain = nullptr;
  decltype(&::CertVerifyCertificateChainPolicy) CertVerifyCertificateChainPolicy = nullptr;
  decltype(&::PFXImportCertStore) PFXImportCertStore = nullptr;
  decltype(&::NCryptOpenStorageProvider) NCryptOpenStorageProvider = nullptr;
  decltype(&::NCryptOpenKey) NCryptOpenKey = nullptr;
  decltype(&::NCryptDeleteKey) NCryptDeleteKey = nullptr;
  decltype(&::NCryptFreeObject) NCryptFreeObject = nullptr;
};

// Loads them once; null with `error` set ("crypt32.dll cannot be loaded [126]") when a library
// or a function is missing.
const TSchannelApi* LoadSchannelApi(std::string& error);

// The functions that LoadSchannelApi loaded; only called after it succeeded.
const TSchannelApi& SchannelApi();
