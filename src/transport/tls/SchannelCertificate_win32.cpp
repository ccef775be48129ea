#include "transport/tls/SchannelCertificate_win32.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "transport/tls/ChainVerdict.h"
#include "transport/tls/PemCertificates.h"
#include "transport/tls/SubjectNames.h"
#include "transport/tls/TlsFiles.h"
#include "transport/tls/WeakAlgorithms.h"

namespace {

// Chain errors that say nothing against a chain that reaches an anchor: trust itself is judged
// by ChainVerdictOf (an anchor of TlsCaFile is no root of the machine's), revocation is not
// asked, the dates are counted apart, and no issuance policy was asked for.
constexpr DWORD kNoFault = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED |
                           CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                           CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION |
                           CERT_TRUST_NO_ISSUANCE_CHAIN_POLICY;

// No network while the chain is built: no certificates fetched through the authority
// information access extension, no roots from Windows Update.
constexpr DWORD kChainFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL | CERT_CHAIN_DISABLE_AIA |
                              CERT_CHAIN_DISABLE_AUTH_ROOT_AUTO_UPDATE;

// SECURITY_FLAG_IGNORE_CERT_CN_INVALID of wininet.h: the SSL policy leaves the name to us.
constexpr DWORD kIgnoreName = 0x00001000;

bool InStore(HCERTSTORE store, PCCERT_CONTEXT certificate) {
  PCCERT_CONTEXT next = nullptr;
  while ((next = SchannelApi().CertEnumCertificatesInStore(store, next)) != nullptr) {
    if (next->cbCertEncoded == certificate->cbCertEncoded &&
        std::memcmp(next->pbCertEncoded, certificate->pbCertEncoded, next->cbCertEncoded) == 0) {
      SchannelApi().CertFreeCertificateContext(next);
      return true;
    }
  }
  return false;
}

std::string_view Bytes(const BYTE* data, DWORD size) {
  return {reinterpret_cast<const char*>(data), size};
}

const CERT_EXTENSION* Extension(PCCERT_CONTEXT certificate, const char* oid) {
  const CERT_INFO& info = *certificate->pCertInfo;
  return SchannelApi().CertFindExtension(oid, info.cExtension, info.rgExtension);
}

// The names of the subject alternative name (RFC 5280 section 4.2.1.6) and the subject's
// common names, read from their DER with their whole length (SubjectNames).
void ReadNames(PCCERT_CONTEXT leaf, TServerCertificate& facts) {
  const CERT_EXTENSION* alt_name = Extension(leaf, szOID_SUBJECT_ALT_NAME2);
  if (alt_name != nullptr) {
    ReadSubjectAltName(Bytes(alt_name->Value.pbData, alt_name->Value.cbData), facts);
  }
  const CERT_NAME_BLOB& subject = leaf->pCertInfo->Subject;
  ReadCommonNames(Bytes(subject.pbData, subject.cbData), facts.CommonNames);
}

// The extended key usage (RFC 5280 section 4.2.1.12): serverAuth or any usage.
void ReadExtendedKeyUsage(PCCERT_CONTEXT leaf, TServerCertificate& facts) {
  const std::optional<std::vector<std::string>> usages = ExtendedKeyUsages(leaf);
  if (!usages) return;
  facts.HasExtendedKeyUsage = true;
  facts.AllowsServerAuth = AllowsUsage(*usages, szOID_PKIX_KP_SERVER_AUTH);
}

// The strength of one certificate below the trust anchor: its RSA or DSA key's bits, and the
// digest of the signature that its issuer made on it.
void CountStrength(PCCERT_CONTEXT certificate, TServerCertificate& facts) {
  const CERT_INFO& info = *certificate->pCertInfo;
  if (IsWeakSignatureAlgorithm(info.SignatureAlgorithm.pszObjId)) {
    facts.WeakSignatureBelowAnchor = true;
  }
  CERT_PUBLIC_KEY_INFO key = info.SubjectPublicKeyInfo;
  if (!IsRsaOrDsaKey(key.Algorithm.pszObjId)) return;
  const DWORD bits = SchannelApi().CertGetPublicKeyLength(X509_ASN_ENCODING, &key);
  if (facts.WeakestKeyBits == 0 || bits < facts.WeakestKeyBits) facts.WeakestKeyBits = bits;
  if (bits == 0) facts.WeakestKeyBits = 1;  // a key that cannot be read is no strong one
}

// With TlsCaFile, an engine whose only roots are its certificates, any of which may end a chain
// (Windows 8 and later). Null where Windows (or Wine) has no such engine: the default engine
// then builds the chain, and ChainVerdictOf still counts only TlsCaFile's certificates.
TChainEngine ExclusiveEngine(HCERTSTORE anchors) {
  CERT_CHAIN_ENGINE_CONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
  config.hExclusiveRoot = anchors;
  config.dwExclusiveFlags = CERT_CHAIN_EXCLUSIVE_ENABLE_CA_FLAG;
  HCERTCHAINENGINE engine = nullptr;
  if (!SchannelApi().CertCreateCertificateChainEngine(&config, &engine)) return nullptr;
  return TChainEngine(engine);
}

// Windows' own judgement of a chain to one of the machine's roots (weak signatures, the
// server authentication usage, distrust): the SSL policy, the name left to us.
bool SslPolicyAccepts(PCCERT_CHAIN_CONTEXT chain) {
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = kIgnoreName;
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  return SchannelApi().CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para,
                                                        &status) &&
         status.dwError == 0;
}

// The chain's verdict, and the strength of the certificates on it below the anchor.
TChainVerdict VerifyChain(PCCERT_CONTEXT leaf, HCERTSTORE anchors, TServerCertificate& facts) {
  // The certificates that the server sent, and TlsCaFile's, are where issuers are looked for.
  const TCertStore issuers(
      SchannelApi().CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (issuers == nullptr) return TChainVerdict::NotTrusted;
  if (leaf->hCertStore != nullptr)
    SchannelApi().CertAddStoreToCollection(issuers.get(), leaf->hCertStore, 0, 0);
  if (anchors != nullptr) SchannelApi().CertAddStoreToCollection(issuers.get(), anchors, 0, 0);
  const TChainEngine engine = anchors != nullptr ? ExclusiveEngine(anchors) : nullptr;
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT raw = nullptr;
  if (!SchannelApi().CertGetCertificateChain(static_cast<HCERTCHAINENGINE>(engine.get()), leaf,
                                             nullptr, issuers.get(), &para, kChainFlags, nullptr,
                                             &raw)) {
    return TChainVerdict::NotTrusted;
  }
  const TCertChain chain(raw);
  if (chain->cChain == 0) return TChainVerdict::NotTrusted;
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  // Without TlsCaFile the anchor is the chain's end, when Windows trusts it as a root.
  const bool rooted = (chain->TrustStatus.dwErrorStatus &
                       (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) == 0;
  std::vector<TChainLink> links;
  for (DWORD i = 0; i < simple.cElement; ++i) {
    const CERT_CHAIN_ELEMENT& element = *simple.rgpElement[i];
    const DWORD errors = element.TrustStatus.dwErrorStatus;
    const bool anchor = anchors != nullptr ? InStore(anchors, element.pCertContext)
                                           : rooted && i + 1 == simple.cElement;
    if (!anchor) CountStrength(element.pCertContext, facts);
    links.push_back({.Anchor = anchor,
                     .OutsideValidity = (errors & CERT_TRUST_IS_NOT_TIME_VALID) != 0,
                     .Faulty = (errors & ~kNoFault) != 0});
  }
  const TChainVerdict verdict = ChainVerdictOf(links);
  if (verdict == TChainVerdict::Trusted && anchors == nullptr && !SslPolicyAccepts(chain.get())) {
    return TChainVerdict::NotTrusted;
  }
  return verdict;
}

}  // namespace

bool ReadSha256(PCCERT_CONTEXT certificate, TSha256Digest& digest) {
  DWORD size = static_cast<DWORD>(digest.size());
  return SchannelApi().CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr,
                                             certificate->pbCertEncoded, certificate->cbCertEncoded,
                                             digest.data(), &size) != FALSE &&
         size == digest.size();
}

std::optional<std::vector<std::string>> ExtendedKeyUsages(PCCERT_CONTEXT certificate) {
  const CERT_EXTENSION* extension = Extension(certificate, szOID_ENHANCED_KEY_USAGE);
  if (extension == nullptr) return std::nullopt;
  std::vector<std::string> usages;
  CERT_ENHKEY_USAGE* raw = nullptr;
  DWORD size = 0;
  if (!SchannelApi().CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ENHANCED_KEY_USAGE,
                                         extension->Value.pbData, extension->Value.cbData,
                                         CRYPT_DECODE_ALLOC_FLAG, nullptr, &raw, &size)) {
    return usages;
  }
  const TLocalMemory<CERT_ENHKEY_USAGE> usage(raw);
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
    usages.emplace_back(usage->rgpszUsageIdentifier[i]);
  }
  return usages;
}

bool AllowsUsage(const std::vector<std::string>& usages, std::string_view oid) {
  return std::any_of(usages.begin(), usages.end(), [&](const std::string& usage) {
    return usage == oid || usage == "2.5.29.37.0";  // anyExtendedKeyUsage
  });
}

TCertStore LoadTrustAnchors(const std::string& ca_file, std::string& error) {
  std::vector<std::string> certificates;
  error = ReadCaFileCertificates(ca_file, certificates);
  if (!error.empty()) return nullptr;
  const std::string prefix = "TlsCaFile " + ca_file + ": ";
  TCertStore store(SchannelApi().CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (store == nullptr) {
    error = prefix + "no certificate store";
    return nullptr;
  }
  for (size_t i = 0; i < certificates.size(); ++i) {
    const std::string& der = certificates[i];
    if (!SchannelApi().CertAddEncodedCertificateToStore(
            store.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_USE_EXISTING, nullptr)) {
      error = prefix + "certificate " + std::to_string(i + 1) + " cannot be read";
      return nullptr;
    }
  }
  return store;
}

std::optional<TServerCertificate> ReadServerCertificate(PCCERT_CONTEXT leaf, bool ask_chain,
                                                        HCERTSTORE anchors, std::string& error) {
  TServerCertificate facts;
  if (!ReadSha256(leaf, facts.Sha256)) {
    error = "the server's certificate cannot be read";
    return std::nullopt;
  }
  facts.OutsideValidity = SchannelApi().CertVerifyTimeValidity(nullptr, leaf->pCertInfo) != 0;
  ReadNames(leaf, facts);
  ReadExtendedKeyUsage(leaf, facts);
  if (ask_chain) facts.Chain = VerifyChain(leaf, anchors, facts);
  return facts;
}
