#include "transport/tls/GnuTlsCertificate_linux.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "transport/tls/TlsFiles.h"

namespace {

// Owns the certificates imported from the server's list.
class TCertificates {
 public:
  explicit TCertificates(const TGnuTls& gnutls) : gnutls_(gnutls) {}
  ~TCertificates() {
    for (gnutls_x509_crt_t certificate : list_) gnutls_.CrtDeinit(certificate);
  }
  TCertificates(const TCertificates&) = delete;
  TCertificates& operator=(const TCertificates&) = delete;

  bool Import(const gnutls_datum_t& der) {
    gnutls_x509_crt_t certificate = nullptr;
    if (gnutls_.CrtInit(&certificate) < 0) return false;
    list_.push_back(certificate);
    return gnutls_.CrtImport(certificate, &der, GNUTLS_X509_FMT_DER) >= 0;
  }
  const std::vector<gnutls_x509_crt_t>& List() const { return list_; }

 private:
  const TGnuTls& gnutls_;
  std::vector<gnutls_x509_crt_t> list_;
};

// A text field that GnuTLS copies into a caller's buffer, asked again with the size it needs.
template <typename TGet>
int ReadText(TGet get, std::string& text) {
  text.assign(256, '\0');
  size_t size = text.size();
  int result = get(text.data(), &size);
  if (result == GNUTLS_E_SHORT_MEMORY_BUFFER) {
    text.assign(size, '\0');
    result = get(text.data(), &size);
  }
  // The size is the text's own, without a terminator: a NUL inside it stays, so a name holding
  // one never passes for the name before it.
  text.resize(result >= 0 ? size : 0);
  return result;
}

// Every entry of the subject alternative name counts as being there; DNS names and addresses
// are kept. An entry that GnuTLS cannot read (a DNS name with an embedded NUL) is kept as none.
void ReadAltNames(const TGnuTls& gnutls, gnutls_x509_crt_t leaf, TServerCertificate& facts) {
  std::string name;
  for (unsigned index = 0;; ++index) {
    name.assign(256, '\0');
    size_t size = name.size();
    int type = gnutls.CrtGetSubjectAltName(leaf, index, name.data(), &size, nullptr);
    if (type == GNUTLS_E_SHORT_MEMORY_BUFFER) {
      name.assign(size, '\0');
      type = gnutls.CrtGetSubjectAltName(leaf, index, name.data(), &size, nullptr);
    }
    if (type == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE) break;
    facts.HasSubjectAltName = true;
    name.resize(type >= 0 ? size : 0);
    if (type == GNUTLS_SAN_DNSNAME) facts.DnsNames.push_back(name);
    if (type == GNUTLS_SAN_IPADDRESS && (size == 4 || size == 16)) {
      facts.IpAddresses.emplace_back(name.begin(), name.end());
    }
  }
}

void ReadNames(const TGnuTls& gnutls, gnutls_x509_crt_t leaf, TServerCertificate& facts) {
  ReadAltNames(gnutls, leaf, facts);
  std::string name;
  for (unsigned index = 0;; ++index) {
    const int result = ReadText(
        [&](char* buffer, size_t* size) {
          return gnutls.CrtGetDnByOid(leaf, GNUTLS_OID_X520_COMMON_NAME, index, 0, buffer, size);
        },
        name);
    if (result < 0) break;
    facts.CommonNames.push_back(name);
  }
}

// The extended key usage of the server's own certificate: whether it has one, and whether that
// allows a TLS server (serverAuth, or any usage).
void ReadKeyUsage(const TGnuTls& gnutls, gnutls_x509_crt_t leaf, TServerCertificate& facts) {
  std::string oid;
  for (unsigned index = 0;; ++index) {
    const int result = ReadText(
        [&](char* buffer, size_t* size) {
          return gnutls.CrtGetKeyPurposeOid(leaf, index, buffer, size, nullptr);
        },
        oid);
    if (result == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE) break;
    facts.HasExtendedKeyUsage = true;
    if (result < 0) continue;
    const std::string_view purpose(oid.c_str());  // up to a terminator, if one was counted
    if (purpose == GNUTLS_KP_TLS_WWW_SERVER || purpose == GNUTLS_KP_ANY) {
      facts.AllowsServerAuth = true;
    }
  }
}

bool IsWeakDigest(gnutls_digest_algorithm_t digest) {
  return digest == GNUTLS_DIG_SHA1 || digest == GNUTLS_DIG_MD5 || digest == GNUTLS_DIG_MD2;
}

// The keys and signatures of the certificates below the trust anchor: every certificate the
// server sent but a self-issued one after its own, which is an anchor or leads nowhere.
void ReadStrength(const TGnuTls& gnutls, const TCertificates& chain, TServerCertificate& facts) {
  const std::vector<gnutls_x509_crt_t>& list = chain.List();
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0 && gnutls.CrtCheckIssuer(list[i], list[i]) != 0) continue;
    unsigned bits = 0;
    const int algorithm = gnutls.CrtGetPkAlgorithm(list[i], &bits);
    if (algorithm == GNUTLS_PK_RSA || algorithm == GNUTLS_PK_RSA_PSS ||
        algorithm == GNUTLS_PK_DSA) {
      facts.WeakestKeyBits =
          facts.WeakestKeyBits == 0 ? bits : std::min(facts.WeakestKeyBits, bits);
    }
    const int signature = gnutls.CrtGetSignatureAlgorithm(list[i]);
    if (signature >= 0 && IsWeakDigest(gnutls.SignGetHashAlgorithm(
                              static_cast<gnutls_sign_algorithm_t>(signature)))) {
      facts.WeakSignatureBelowAnchor = true;
    }
  }
}

TChainVerdict VerifyChain(const TGnuTls& gnutls, const TCertificates& chain,
                          gnutls_x509_trust_list_t anchors, bool judged_weak) {
  unsigned status = 0;
  std::vector<gnutls_x509_crt_t> list = chain.List();
  if (gnutls.TrustListVerifyCrt2(anchors, list.data(), static_cast<unsigned>(list.size()), nullptr,
                                 0, 0, &status, nullptr) < 0) {
    return TChainVerdict::NotTrusted;
  }
  // A weak algorithm that our own facts found is ours to name (TooWeak), not a distrust.
  constexpr unsigned kInsecure = GNUTLS_CERT_INSECURE_ALGORITHM;
  if (judged_weak && (status & kInsecure) != 0) {
    status &= ~kInsecure;
    if (status == GNUTLS_CERT_INVALID) status = 0;
  }
  if (status == 0) return TChainVerdict::Trusted;
  // Only the clock against it: the chain leads to a trust anchor, out of its dates.
  constexpr unsigned kTimeOnly =
      GNUTLS_CERT_INVALID | GNUTLS_CERT_EXPIRED | GNUTLS_CERT_NOT_ACTIVATED;
  return (status & ~kTimeOnly) == 0 ? TChainVerdict::Expired : TChainVerdict::NotTrusted;
}

TTlsVersion VersionOf(gnutls_protocol_t version) {
  switch (version) {
    case GNUTLS_SSL3:
      return TTlsVersion::Ssl3;
    case GNUTLS_TLS1_0:
      return TTlsVersion::Tls10;
    case GNUTLS_TLS1_1:
      return TTlsVersion::Tls11;
    case GNUTLS_TLS1_2:
      return TTlsVersion::Tls12;
    case GNUTLS_TLS1_3:
      return TTlsVersion::Tls13;
    default:
      return TTlsVersion::Unknown;
  }
}

}  // namespace

TTrustList LoadTrustAnchors(const TGnuTls& gnutls, const TTlsPolicy& policy,
                            std::string& settings_error) {
  gnutls_x509_trust_list_t raw = nullptr;
  if (gnutls.TrustListInit(&raw, 0) < 0) {
    settings_error = "GnuTLS could not make a trust list";
    return TTrustList(nullptr, TTrustListDeleter{&gnutls});
  }
  TTrustList anchors(raw, TTrustListDeleter{&gnutls});
  if (policy.CaFile.empty()) {
    if (gnutls.TrustListAddSystemTrust(raw, 0, 0) > 0) return anchors;
    settings_error = "the system's trust store holds no certificate";
    return TTrustList(nullptr, TTrustListDeleter{&gnutls});
  }
  std::vector<std::string> certificates;
  settings_error = ReadCaFileCertificates(policy.CaFile, certificates);
  for (size_t i = 0; i < certificates.size() && settings_error.empty(); ++i) {
    std::string& der = certificates[i];
    const gnutls_datum_t datum{reinterpret_cast<unsigned char*>(der.data()),
                               static_cast<unsigned>(der.size())};
    if (gnutls.TrustListAddTrustMem(raw, &datum, nullptr, GNUTLS_X509_FMT_DER, 0, 0) != 1) {
      settings_error = "TlsCaFile " + policy.CaFile + ": certificate " + std::to_string(i + 1) +
                       " cannot be read";
    }
  }
  if (settings_error.empty()) return anchors;
  return TTrustList(nullptr, TTrustListDeleter{&gnutls});
}

std::optional<TServerCertificate> ReadServerCertificate(const TGnuTls& gnutls,
                                                        gnutls_session_t session,
                                                        gnutls_x509_trust_list_t anchors,
                                                        std::string& error) {
  unsigned count = 0;
  const gnutls_datum_t* peers = gnutls.CertificateGetPeers(session, &count);
  if (peers == nullptr || count == 0) {
    error = "the server sent no certificate";
    return std::nullopt;
  }
  TCertificates chain(gnutls);
  for (unsigned i = 0; i < count; ++i) {
    if (!chain.Import(peers[i])) {
      error = "the server's certificate cannot be read";
      return std::nullopt;
    }
  }
  TServerCertificate facts;
  facts.Version = VersionOf(gnutls.ProtocolGetVersion(session));
  size_t size = facts.Sha256.size();
  if (gnutls.Fingerprint(GNUTLS_DIG_SHA256, &peers[0], facts.Sha256.data(), &size) < 0) {
    error = "the server's certificate cannot be read";
    return std::nullopt;
  }
  gnutls_x509_crt_t leaf = chain.List().front();
  const time_t now = std::time(nullptr);
  facts.OutsideValidity =
      now < gnutls.CrtGetActivationTime(leaf) || now > gnutls.CrtGetExpirationTime(leaf);
  ReadNames(gnutls, leaf, facts);
  ReadKeyUsage(gnutls, leaf, facts);
  ReadStrength(gnutls, chain, facts);
  if (anchors != nullptr) {
    const bool weak = facts.WeakSignatureBelowAnchor ||
                      (facts.WeakestKeyBits != 0 && facts.WeakestKeyBits < kMinimumKeyBits);
    facts.Chain = VerifyChain(gnutls, chain, anchors, weak);
  }
  return facts;
}
