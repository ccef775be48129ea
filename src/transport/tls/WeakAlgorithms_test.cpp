#include "transport/tls/WeakAlgorithms.h"

#include <gtest/gtest.h>

namespace {

TEST(WeakAlgorithms, Sha1AndOlderSignaturesRsaAndDsaKeys) {
  struct Case {
    const char* oid;
    bool weak_signature;
    bool counted_key;
  };
  const Case cases[] = {
      {"1.2.840.113549.1.1.5", true, false},    // sha1WithRSAEncryption
      {"1.2.840.113549.1.1.4", true, false},    // md5WithRSAEncryption
      {"1.2.840.10045.4.1", true, false},       // ecdsa-with-SHA1
      {"1.2.840.10040.4.3", true, false},       // id-dsa-with-sha1
      {"1.3.14.3.2.29", true, false},           // OIW sha1WithRSASignature
      {"1.2.840.113549.1.1.11", false, false},  // sha256WithRSAEncryption
      {"1.2.840.10045.4.3.2", false, false},    // ecdsa-with-SHA256
      {"1.2.840.113549.1.1.1", false, true},    // rsaEncryption
      {"1.2.840.113549.1.1.10", false, true},   // RSASSA-PSS
      {"1.2.840.10040.4.1", false, true},       // id-dsa
      {"1.2.840.10045.2.1", false, false},      // id-ecPublicKey
      {"1.3.101.112", false, false},            // Ed25519
      {"1.2.840.113549.1.1.50", false, false},  // a longer number is another one
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oid);
    EXPECT_EQ(IsWeakSignatureAlgorithm(c.oid), c.weak_signature);
    EXPECT_EQ(IsRsaOrDsaKey(c.oid), c.counted_key);
  }
}

}  // namespace
