/*
 * Turns a selector text into one certificate context from LocalMachine\My. The store is walked
 * once; each certificate is reduced to a TStoreCandidate, and ChooseStoreCertificate decides on
 * those facts alone. The two vectors grow in step, so the index it returns also finds the context
 * to hand out. Every way to a null result leaves its reason in `error`.
 */
#include "transport/tls/SchannelMachineStore_win32.h"

#include <vector>

#include "core/AsciiText.h"
#include "system/WideText.h"
#include "transport/tls/SchannelApi_win32.h"
#include "transport/tls/SchannelCertificate_win32.h"
#include "transport/tls/StoreCertificateChoice.h"
#include "transport/tls/SubjectNames.h"

namespace {

constexpr char kClientAuth[] = "1.3.6.1.5.5.7.3.2";

// The computer's DNS host name (without its domain), as auto-enrolment names it by default.
std::string ComputerName() {
  wchar_t name[256] = {};
  // Goes in as the buffer's capacity, terminator included, and comes back as the length without
  // it: "PC01" gives 4, so the view below holds no NUL.
  DWORD size = static_cast<DWORD>(std::size(name));
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return std::string();
  return WideToUtf8(std::wstring_view(name, size));
}

bool Selected(PCCERT_CONTEXT certificate, const TStoreSelector& selector) {
  if (selector.Sha256) {
    // A fingerprint selector never looks at names, and a digest that cannot be read counts as no
    // match.
    TSha256Digest digest{};
    return ReadSha256(certificate, digest) && digest == *selector.Sha256;
  }
  const CERT_NAME_BLOB& subject = certificate->pCertInfo->Subject;
  std::vector<std::string> names;
  ReadCommonNames({reinterpret_cast<const char*>(subject.pbData), subject.cbData}, names);
  // A subject may hold several common names; one match is enough, and a subject without one is not
  // selected.
  for (const std::string& name : names) {
    if (SameTextAscii(name, selector.CommonName)) return true;
  }
  return false;
}

TStoreCandidate CandidateOf(PCCERT_CONTEXT certificate, const TStoreSelector& selector) {
  DWORD size = 0;
  const std::optional<std::vector<std::string>> usages = ExtendedKeyUsages(certificate);
  const FILETIME until = certificate->pCertInfo->NotAfter;
  // HasKey passes no buffer: it asks only whether the key property exists and does not open the
  // key. The null time means now. A certificate without a usage list passes as fit for clients.
  // NotAfter is widened before the shift, so high 1 and low 5 give 0x100000005, and later dates
  // compare greater.
  return {.Selected = Selected(certificate, selector),
          .HasKey = SchannelApi().CertGetCertificateContextProperty(
                        certificate, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) != FALSE,
          .InDate = SchannelApi().CertVerifyTimeValidity(nullptr, certificate->pCertInfo) == 0,
          .ForClients = !usages || AllowsUsage(*usages, kClientAuth),
          .NotAfter = uint64_t{until.dwHighDateTime} << 32 | until.dwLowDateTime};
}

}  // namespace

TCertContext FindMachineCertificate(const std::string& selector_text, std::string& error) {
  const std::string prefix = "TlsClientCertStore " + selector_text + ": ";
  TStoreSelector selector;
  // The parser's text is handed on as it stands, without `prefix`.
  error = ParseStoreSelector(selector_text, ComputerName(), selector);
  if (!error.empty()) return nullptr;
  const TCertStore store(SchannelApi().CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG,
      L"My"));
  if (store == nullptr) {
    error = prefix + "LocalMachine\\My cannot be opened [" + std::to_string(GetLastError()) + "]";
    return nullptr;
  }
  // Declared after `store`, so these contexts are destroyed before it.
  std::vector<TCertContext> certificates;
  std::vector<TStoreCandidate> candidates;
  PCCERT_CONTEXT next = nullptr;
  // The enumeration frees the context passed in as the previous one, so a context that is to
  // outlive its round needs the duplicate made below. Leaving the loop early would leave `next` to
  // be freed by hand.
  while ((next = SchannelApi().CertEnumCertificatesInStore(store.get(), next)) != nullptr) {
    certificates.emplace_back(SchannelApi().CertDuplicateCertificateContext(next));
    candidates.push_back(CandidateOf(next, selector));
  }
  const std::optional<size_t> chosen = ChooseStoreCertificate(candidates);
  if (!chosen) {
    error = prefix + "no certificate of LocalMachine\\My" +
            (selector.Sha256 ? " with this fingerprint" : " for CN=" + selector.CommonName) +
            " with its key, in date and for clients";
    return nullptr;
  }
  return std::move(certificates[*chosen]);
}
