/*
 * Loads secur32, crypt32 and ncrypt at run time and collects their functions in one TSchannelApi.
 * LoadAll loads the libraries and binds each function, while a shared error string keeps the first
 * thing that went wrong. Loaded runs it once and keeps the outcome; LoadSchannelApi turns that
 * into a pointer or an error, and SchannelApi gives the same table without looking at the error.
 */
#include "transport/tls/SchannelApi_win32.h"

namespace {

// Keeps the table and the outcome together, so a failed load is remembered with its reason.
struct TLoaded {
  TSchannelApi Api;
  std::string Error;  // empty: every function is there
};

// A library of the system folder only: never one that lies beside the program or in the
// current folder.
HMODULE LoadSystemLibrary(const wchar_t* name, const char* text, std::string& error) {
  HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Only the first failure is written: a later one does not replace the message already there.
  if (library == nullptr && error.empty()) {
    error = std::string(text) + " cannot be loaded [" + std::to_string(GetLastError()) + "]";
  }
  return library;
}

template <typename TFunction>
void Bind(HMODULE library, const char* name, TFunction& function, std::string& error) {
  // A missing library has already left its message, or an earlier one stands, so its functions are
  // passed over and keep their null default.
  if (library == nullptr) return;
  // FARPROC goes through the generic function pointer type to the real signature.
  function =
      reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
  if (function == nullptr && error.empty()) error = std::string(name) + " is missing";
}

// Looks only at the entries listed here. Code that starts to use another entry of the SSPI table
// must add it, or a null one goes unnoticed until it is called.
bool SspiComplete(const SecurityFunctionTableW& table) {
  return table.AcquireCredentialsHandleW != nullptr && table.FreeCredentialsHandle != nullptr &&
         table.InitializeSecurityContextW != nullptr && table.DeleteSecurityContext != nullptr &&
         table.ApplyControlToken != nullptr && table.QueryContextAttributesW != nullptr &&
         table.FreeContextBuffer != nullptr && table.EncryptMessage != nullptr &&
         table.DecryptMessage != nullptr;
}

void BindCrypt32(HMODULE crypt32, TSchannelApi& api, std::string& error) {
  Bind(crypt32, "CertOpenStore", api.CertOpenStore, error);
  Bind(crypt32, "CertCloseStore", api.CertCloseStore, error);
  Bind(crypt32, "CertAddEncodedCertificateToStore", api.CertAddEncodedCertificateToStore, error);
  Bind(crypt32, "CertAddStoreToCollection", api.CertAddStoreToCollection, error);
  Bind(crypt32, "CertEnumCertificatesInStore", api.CertEnumCertificatesInStore, error);
  Bind(crypt32, "CertFreeCertificateContext", api.CertFreeCertificateContext, error);
  Bind(crypt32, "CertDuplicateCertificateContext", api.CertDuplicateCertificateContext, error);
  Bind(crypt32, "CertGetCertificateContextProperty", api.CertGetCertificateContextProperty, error);
  Bind(crypt32, "CertFindExtension", api.CertFindExtension, error);
  Bind(crypt32, "CertVerifyTimeValidity", api.CertVerifyTimeValidity, error);
  Bind(crypt32, "CertGetPublicKeyLength", api.CertGetPublicKeyLength, error);
  Bind(crypt32, "CryptDecodeObjectEx", api.CryptDecodeObjectEx, error);
  Bind(crypt32, "CryptHashCertificate2", api.CryptHashCertificate2, error);
  Bind(crypt32, "CertCreateCertificateChainEngine", api.CertCreateCertificateChainEngine, error);
  Bind(crypt32, "CertFreeCertificateChainEngine", api.CertFreeCertificateChainEngine, error);
  Bind(crypt32, "CertGetCertificateChain", api.CertGetCertificateChain, error);
  Bind(crypt32, "CertFreeCertificateChain", api.CertFreeCertificateChain, error);
  Bind(crypt32, "CertVerifyCertificateChainPolicy", api.CertVerifyCertificateChainPolicy, error);
  Bind(crypt32, "PFXImportCertStore", api.PFXImportCertStore, error);
}

// Goes on after a failure, so the table may come back partly filled; Error is what tells whether
// it can be used. The library handles are never freed, because the pointers in the table are valid
// only while the libraries stay loaded.
TLoaded LoadAll() {
  TLoaded loaded;
  std::string& error = loaded.Error;
  TSchannelApi& api = loaded.Api;
  HMODULE secur32 = LoadSystemLibrary(L"secur32.dll", "secur32.dll", error);
  HMODULE crypt32 = LoadSystemLibrary(L"crypt32.dll", "crypt32.dll", error);
  HMODULE ncrypt = LoadSystemLibrary(L"ncrypt.dll", "ncrypt.dll", error);
  INIT_SECURITY_INTERFACE_W init = nullptr;
  // GetProcAddress takes narrow names only, so this is the narrow spelling of the wide-character
  // entry point's name.
  Bind(secur32, SECURITY_ENTRYPOINT_ANSIW, init, error);
  if (init != nullptr) {
    // SSPI hands out its functions as one table, which stays the library's own; only the pointer
    // to it is kept.
    api.Sspi = init();
    if ((api.Sspi == nullptr || !SspiComplete(*api.Sspi)) && error.empty()) {
      error = "secur32.dll has no complete SSPI table";
    }
  }
  BindCrypt32(crypt32, api, error);
  Bind(ncrypt, "NCryptOpenStorageProvider", api.NCryptOpenStorageProvider, error);
  Bind(ncrypt, "NCryptOpenKey", api.NCryptOpenKey, error);
  Bind(ncrypt, "NCryptDeleteKey", api.NCryptDeleteKey, error);
  Bind(ncrypt, "NCryptFreeObject", api.NCryptFreeObject, error);
  return loaded;
}

const TLoaded& Loaded() {
  // Initialised by the first caller while other threads wait. After a failure nothing is tried
  // again, so a library that is put in place later is found only by a new process.
  static const TLoaded kLoaded = LoadAll();
  return kLoaded;
}

}  // namespace

const TSchannelApi* LoadSchannelApi(std::string& error) {
  const TLoaded& loaded = Loaded();
  if (!loaded.Error.empty()) {
    error = loaded.Error;
    return nullptr;
  }
  return &loaded.Api;
}

// Calls through Loaded, so it would load the libraries itself if it came first, but a failure
// would then show only as null members.
const TSchannelApi& SchannelApi() { return Loaded().Api; }
