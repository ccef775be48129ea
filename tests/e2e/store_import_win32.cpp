// store_import PKCS12 [user-key]: imports the certificate with its key from a PKCS#12 file
// without password into the local machine's personal store (LocalMachine\My), its key into the
// machine's key storage, as auto-enrolment leaves a machine certificate; with "user-key", the
// key into the user's key storage instead (Wine's crypt32 looks for a certificate's key only
// there). For the Windows build's end-to-end tests, in a Wine prefix of their own. Exits 0 when
// a certificate was added.
#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int wmain(int argc, wchar_t** argv) {
  const bool user_key = argc == 3 && std::wstring(argv[2]) == L"user-key";
  if (argc != 2 && !user_key) {
    std::fputs("usage: store_import FILE.p12 [user-key]\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CRYPT_DATA_BLOB blob{static_cast<DWORD>(bytes.size()),
                       reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  HCERTSTORE imported =
      PFXImportCertStore(&blob, L"", user_key ? CRYPT_USER_KEYSET : CRYPT_MACHINE_KEYSET);
  if (imported == nullptr) {
    std::fprintf(stderr, "PFXImportCertStore failed [%lu]\n", GetLastError());
    return 1;
  }
  HCERTSTORE machine =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"My");
  if (machine == nullptr) {
    std::fprintf(stderr, "LocalMachine\\My cannot be opened [%lu]\n", GetLastError());
    return 1;
  }
  int added = 0;
  PCCERT_CONTEXT next = nullptr;
  while ((next = CertEnumCertificatesInStore(imported, next)) != nullptr) {
    DWORD size = 0;
    if (!CertGetCertificateContextProperty(next, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) {
      continue;  // an issuer, without a key
    }
    if (CertAddCertificateContextToStore(machine, next, CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
      ++added;
    }
  }
  CertCloseStore(machine, 0);
  CertCloseStore(imported, 0);
  if (added == 0) {
    std::fputs("no certificate with its key was added\n", stderr);
    return 1;
  }
  std::printf("added %d\n", added);
  return 0;
}
