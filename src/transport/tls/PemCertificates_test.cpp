/*
 * Checks ReadPemCertificates with two tables of small texts: one that must be read in full, one
 * that must fail. Block wraps a base64 body in BEGIN and END lines; texts that need odd line
 * breaks or missing ends are written out by hand. The bodies decode to short words and not to real
 * certificates, since the reader does not look into the DER.
 */
#include "transport/tls/PemCertificates.h"

#include <gtest/gtest.h>

namespace {

std::string Block(std::string_view body, std::string_view label = "CERTIFICATE") {
  return "-----BEGIN " + std::string(label) + "-----\n" + std::string(body) + "\n-----END " +
         std::string(label) + "-----\n";
}

TEST(PemCertificates, ReadsEveryCertificateBlockInOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> der;
  };
  // "TWFu" has the values 19, 22, 5 and 46, which make the three bytes of "Man". In the white
  // space case the pieces join to "TWFuTWE=", hence "Man" and "Ma" in a single entry.
  const Case cases[] = {
      {"one", Block("TWFu"), {"Man"}},
      {"padding of one and two", Block("TWE=") + Block("TQ=="), {"Ma", "M"}},
      {"a bundle's comments between blocks",
       "# VC Test CA\n" + Block("TWFu") + "\n# Other CA\n" + Block("b3RoZXI="),
       {"Man", "other"}},
      {"white space and CRLF inside",
       "-----BEGIN CERTIFICATE-----\r\nTW\r\n Fu\tTW\r\nE=\r\n-----END CERTIFICATE-----\r\n",
       {"ManMa"}},
      {"the older label", Block("TWFu", "X509 CERTIFICATE"), {"Man"}},
      {"keys and requests passed over",
       Block("c2VjcmV0", "PRIVATE KEY") + Block("TWFu") + Block("cmVx", "CERTIFICATE REQUEST"),
       {"Man"}},
      {"no certificate at all", "just text\n", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, which would otherwise show only the shared line in the
    // loop.
    SCOPED_TRACE(c.name);
    const TPemCertificates read = ReadPemCertificates(c.text);
    EXPECT_EQ(read.Error, "");
    EXPECT_EQ(read.Der, c.der);
  }
}

TEST(PemCertificates, ABrokenBlockGivesNoCertificate) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  // The first case has a good block before the broken one, so it shows both that the number in the
  // message is 2 and that the certificate already read is dropped.
  const Case cases[] = {
      {"no END line", Block("TWFu") + "-----BEGIN CERTIFICATE-----\nTWFu\n",
       "certificate 2 has no END line"},
      {"END of another label", "-----BEGIN CERTIFICATE-----\nTWFu\n-----END X509 CERTIFICATE-----",
       "certificate 1 has no END line"},
      {"a character outside base64", Block("TW*u"), "certificate 1 is not valid base64"},
      {"a group without its padding", Block("TWF"), "certificate 1 is not valid base64"},
      {"a lone character", Block("TWFuT"), "certificate 1 is not valid base64"},
      {"text after the padding", Block("TQ==TWFu"), "certificate 1 is not valid base64"},
      {"too much padding", Block("TQ==="), "certificate 1 is not valid base64"},
      {"an empty block", Block("") + Block("TWFu"), "certificate 1 is not valid base64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPemCertificates read = ReadPemCertificates(c.text);
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing case.
    EXPECT_EQ(read.Error, c.error);
    EXPECT_TRUE(read.Der.empty());
  }
}

}  // namespace
