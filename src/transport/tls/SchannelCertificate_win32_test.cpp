#include "transport/tls/SchannelCertificate_win32.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "transport/tls/ChainVerdict.h"
#include "transport/tls/PemCertificates.h"

namespace {

// Made once with certtool, valid from 2020 to 2099 (old: for two days in 2020): a CA, a
// certificate for logs.vc.test that it signed (two common names, "Logs Ünïcode" first, two DNS
// names and an address), an old one for old.vc.test, and a second CA that signed neither.
constexpr char kCa[] = R"(-----BEGIN CERTIFICATE-----
MIIBdzCCARygAwIBAgIUf9x//5RkpVo7U/9Q3CMRnbEMaP4wCgYIKoZIzj0EAwIw
GDEWMBQGA1UEAxMNVkMgRml4dHVyZSBDQTAgFw0yMDAxMDEwMDAwMDBaGA8yMDk5
MTIzMTAwMDAwMFowGDEWMBQGA1UEAxMNVkMgRml4dHVyZSBDQTBZMBMGByqGSM49
AgEGCCqGSM49AwEHA0IABFtfJ4vUOzhRqv7JTTyTocmuDP5AlY0/zVdA2SFP0f3A
yTH3/dSIJ4scc/YYysLKCVw3vqk20pU92fjymfTQQz2jQjBAMA8GA1UdEwEB/wQF
MAMBAf8wDgYDVR0PAQH/BAQDAgIEMB0GA1UdDgQWBBRCQeVXTpj2oLQYLHlUgBXD
xIRrwTAKBggqhkjOPQQDAgNJADBGAiEA6Ow/56oUCwMUhKuh2Ox9Q29il34XlSIC
LRy/WB5fIdsCIQD3yaKf/ZTkGIEyfpaSH1t8+kVfH6lNKvBxEQBqODeoeQ==
-----END CERTIFICATE-----
)";
constexpr char kOtherCa[] = R"(-----BEGIN CERTIFICATE-----
MIIBgTCCASigAwIBAgIUAXy/883oKPwzZNfb2tQ5OhQ6JNAwCgYIKoZIzj0EAwIw
HjEcMBoGA1UEAxMTVkMgT3RoZXIgRml4dHVyZSBDQTAgFw0yMDAxMDEwMDAwMDBa
GA8yMDk5MTIzMTAwMDAwMFowHjEcMBoGA1UEAxMTVkMgT3RoZXIgRml4dHVyZSBD
QTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABDyosboQxOkdoNxiViP1MpCcbYS8
CrTKCpNqJS/WHdnq3nkNlcb3VzWJvCF6nM18wEU76ce5k4wR1JF9ZhGW8NmjQjBA
MA8GA1UdEwEB/wQFMAMBAf8wDgYDVR0PAQH/BAQDAgIEMB0GA1UdDgQWBBQ5CuMG
Ve9qiXAbp+8qvjwQ3TqRDDAKBggqhkjOPQQDAgNHADBEAiASFTrePrbicFRFU3z/
T17aeHQCT1UbAuxYxUgBLPm8jgIgY1yps1S7s7KZr5OPLiJe0ZVjPvSFZZFV5NT4
zw7cffg=
-----END CERTIFICATE-----
)";
constexpr char kLeaf[] = R"(-----BEGIN CERTIFICATE-----
MIIB8zCCAZmgAwIBAgIUVPokSVCr+OH+8Kz7ZsffXppw0h4wCgYIKoZIzj0EAwIw
GDEWMBQGA1UEAxMNVkMgRml4dHVyZSBDQTAgFw0yMDAxMDEwMDAwMDBaGA8yMDk5
MTIzMTAwMDAwMFowMDEXMBUGA1UEAwwOTG9ncyDDnG7Dr2NvZGUxFTATBgNVBAMT
DGxvZ3MudmMudGVzdDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABMdq8FmX07Ij
sjm5JrrkyT5+u7knVSoZgE6TuIvIyrGcZeUFJL3Xm4y2hkJ+H6c3Oe26uWYi2f32
idgW5OJMeW2jgaYwgaMwDAYDVR0TAQH/BAIwADAuBgNVHREEJzAlggxsb2dzLnZj
LnRlc3SCDyouZmxlZXQudmMudGVzdIcEfwAAATATBgNVHSUEDDAKBggrBgEFBQcD
ATAOBgNVHQ8BAf8EBAMCB4AwHQYDVR0OBBYEFPSIHyjEaxsUGab7V1r3zmVgIZ8Z
MB8GA1UdIwQYMBaAFEJB5VdOmPagtBgseVSAFcPEhGvBMAoGCCqGSM49BAMCA0gA
MEUCIDw5IMv/eM025YGX0JbaJfiF+dIi4x0kWE2kJY8na3BoAiEA6xZ/PFfZPn19
ZCgqzWI6hw02gM1paIpHKo4Gm1Z5fd0=
-----END CERTIFICATE-----
)";
constexpr char kOld[] = R"(-----BEGIN CERTIFICATE-----
MIIBpTCCAUugAwIBAgIUMh2Q/v3EBdEM+LVl7vtiNynF30AwCgYIKoZIzj0EAwIw
GDEWMBQGA1UEAxMNVkMgRml4dHVyZSBDQTAeFw0yMDAxMDEwMDAwMDBaFw0yMDAx
MDIwMDAwMDBaMBYxFDASBgNVBAMTC29sZC52Yy50ZXN0MFkwEwYHKoZIzj0CAQYI
KoZIzj0DAQcDQgAEx2rwWZfTsiOyObkmuuTJPn67uSdVKhmATpO4i8jKsZxl5QUk
vdebjLaGQn4fpzc57bq5ZiLZ/faJ2Bbk4kx5baN1MHMwDAYDVR0TAQH/BAIwADAT
BgNVHSUEDDAKBggrBgEFBQcDATAOBgNVHQ8BAf8EBAMCB4AwHQYDVR0OBBYEFPSI
HyjEaxsUGab7V1r3zmVgIZ8ZMB8GA1UdIwQYMBaAFEJB5VdOmPagtBgseVSAFcPE
hGvBMAoGCCqGSM49BAMCA0gAMEUCIFso6d04cCQdqgoNwasjFJFgniyXgYtFS5Kk
6Wq2fBBbAiEAzLE+Vl/gpILi963Q/QzObIMKiONY85RSYy9KDw/s8RY=
-----END CERTIFICATE-----
)";

// The libraries, loaded as the first TLS delivery loads them.
bool Loaded() {
  std::string error;
  return LoadSchannelApi(error) != nullptr;
}

TCertContext Certificate(const char* pem) {
  const std::string der = ReadPemCertificates(pem).Der.at(0);
  return TCertContext(CertCreateCertificateContext(X509_ASN_ENCODING,
                                                   reinterpret_cast<const BYTE*>(der.data()),
                                                   static_cast<DWORD>(der.size())));
}

TEST(SchannelCertificate, ReadsFingerprintNamesAndDates) {
  ASSERT_TRUE(Loaded());
  const TCertContext leaf = Certificate(kLeaf);
  ASSERT_NE(leaf, nullptr);
  std::string error;
  const std::optional<TServerCertificate> read =
      ReadServerCertificate(leaf.get(), false, nullptr, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(PinText(read->Sha256),
            "sha256:01:7A:69:74:D4:9E:D3:FD:3F:A2:C6:D1:36:E7:2A:D6:1C:07:52:68:CC:97:DA:DE:82:65:"
            "54:7D:FD:7D:79:35");
  EXPECT_EQ(read->DnsNames, (std::vector<std::string>{"logs.vc.test", "*.fleet.vc.test"}));
  EXPECT_EQ(read->CommonNames, (std::vector<std::string>{"Logs Ünïcode", "logs.vc.test"}));
  EXPECT_FALSE(read->OutsideValidity);
  EXPECT_EQ(read->Chain, TChainVerdict::NotTrusted);  // not asked

  const TCertContext old = Certificate(kOld);
  const std::optional<TServerCertificate> old_read =
      ReadServerCertificate(old.get(), false, nullptr, error);
  ASSERT_TRUE(old_read) << error;
  EXPECT_TRUE(old_read->OutsideValidity);
  EXPECT_TRUE(old_read->DnsNames.empty());
  EXPECT_EQ(old_read->CommonNames, std::vector<std::string>{"old.vc.test"});
}

TEST(SchannelCertificate, ChainsJudgedAgainstTlsCaFileOnly) {
  ASSERT_TRUE(Loaded());
  const TTempFolder folder;
  const std::string ours = folder.File("ca.pem");
  const std::string others = folder.File("other.pem");
  const std::string both = folder.File("both.pem");
  ASSERT_TRUE(WriteBytes(ours, kCa));
  ASSERT_TRUE(WriteBytes(others, kOtherCa));
  ASSERT_TRUE(WriteBytes(both, std::string(kOtherCa) + "# and ours\n" + kCa));
  struct Case {
    const char* name;
    const char* certificate;
    std::string ca_file;  // empty: the machine's roots, which hold neither CA
    TChainVerdict verdict;
  };
  const Case cases[] = {
      {"signed by TlsCaFile's CA", kLeaf, ours, TChainVerdict::Trusted},
      {"TlsCaFile's CA second in the file", kLeaf, both, TChainVerdict::Trusted},
      {"another CA in TlsCaFile", kLeaf, others, TChainVerdict::NotTrusted},
      {"the machine's roots", kLeaf, "", TChainVerdict::NotTrusted},
      {"out of its dates", kOld, ours, TChainVerdict::Expired},
      {"out of its dates, another CA", kOld, others, TChainVerdict::NotTrusted},
      {"the CA itself", kCa, ours, TChainVerdict::Trusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    TCertStore anchors;
    if (!c.ca_file.empty()) {
      anchors = LoadTrustAnchors(c.ca_file, error);
      ASSERT_NE(anchors, nullptr) << error;
    }
    const TCertContext certificate = Certificate(c.certificate);
    const std::optional<TServerCertificate> read =
        ReadServerCertificate(certificate.get(), true, anchors.get(), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->Chain, c.verdict);
  }
}

TEST(SchannelCertificate, TlsCaFileThatGivesNoAnchors) {
  ASSERT_TRUE(Loaded());
  const TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("key.pem"),
                         "-----BEGIN PRIVATE KEY-----\nTWFu\n-----END PRIVATE KEY-----\n"));
  ASSERT_TRUE(WriteBytes(folder.File("cut.pem"), std::string(kCa).substr(0, 200)));
  ASSERT_TRUE(WriteBytes(folder.File("junk.pem"),
                         "-----BEGIN CERTIFICATE-----\nTWFu\n-----END CERTIFICATE-----\n"));
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"missing.pem", "cannot be read"},
      {"key.pem", "no certificate in it"},
      {"cut.pem", "certificate 1 has no END line"},
      {"junk.pem", "certificate 1 cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder.File(c.file);
    std::string error;
    EXPECT_EQ(LoadTrustAnchors(path, error), nullptr);
    EXPECT_EQ(error, "TlsCaFile " + path + ": " + c.error);
  }
}

}  // namespace
