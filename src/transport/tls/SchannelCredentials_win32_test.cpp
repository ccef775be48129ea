#include "transport/tls/SchannelCredentials_win32.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

// The libraries, loaded as the first TLS delivery loads them.
bool Loaded() {
  std::string error;
  return LoadSchannelApi(error) != nullptr;
}

TEST(SchannelCredentials, ClientCertificateThatCannotBeUsed) {
  ASSERT_TRUE(Loaded());
  const TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("text.p12"), "not a PKCS#12 file"));
  ASSERT_TRUE(WriteBytes(folder.File("empty.p12"), ""));
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"missing.p12", "cannot be read"},
      {"text.p12", "not a PKCS#12 file"},
      {"empty.p12", "not a PKCS#12 file"},
      {"", "not a regular file"},  // the folder itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder.File(c.file);
    TClientCertificate certificate;
    std::string error;
    EXPECT_FALSE(certificate.Load(path, error));
    EXPECT_EQ(certificate.Get(), nullptr);
    EXPECT_EQ(error, "TlsClientCert " + path + ": " + c.error);
  }
}

TEST(SchannelCredentials, AcquiredWithoutClientCertificate) {
  ASSERT_TRUE(Loaded());
  TSchannelCredentials credentials;
  EXPECT_EQ(credentials.Get(), nullptr);
  EXPECT_EQ(credentials.Acquire(nullptr), SEC_E_OK);
  EXPECT_NE(credentials.Get(), nullptr);
}

}  // namespace
