#include "transport/tls/TlsFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFolder.h"

namespace {

std::string Block(std::string_view base64) {
  return "-----BEGIN CERTIFICATE-----\n" + std::string(base64) + "\n-----END CERTIFICATE-----\n";
}

// Every file that is no regular one, or too large, is refused at once with its own words: a FIFO
// is never opened (it would wait for a writer), /dev/zero never read (it has no end).
TEST(TlsFilesLinux, OnlyBoundedRegularFilesAreRead) {
  const TTempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string ca = folder.File("ca.pem");
  ASSERT_TRUE(WriteBytes(ca, Block("TWFu") + Block("b3RoZXI=")));
  const std::string empty = folder.File("empty.pem");
  ASSERT_TRUE(WriteBytes(empty, "# no certificate here\n"));
  const std::string broken = folder.File("broken.pem");
  ASSERT_TRUE(WriteBytes(broken, Block("TW!u")));
  // One byte past each bound, sparse.
  const std::string huge_ca = folder.File("huge.pem");
  const std::string huge_p12 = folder.File("huge.p12");
  ASSERT_TRUE(WriteBytes(huge_ca, "") && WriteBytes(huge_p12, ""));
  ASSERT_EQ(truncate(huge_ca.c_str(), static_cast<off_t>(kMaxCaFileBytes + 1)), 0);
  ASSERT_EQ(truncate(huge_p12.c_str(), static_cast<off_t>(kMaxClientCertBytes + 1)), 0);
  const std::string at_bound = folder.File("at-bound.p12");
  ASSERT_TRUE(WriteBytes(at_bound, ""));
  ASSERT_EQ(truncate(at_bound.c_str(), static_cast<off_t>(kMaxClientCertBytes)), 0);

  using enum TTlsFileKey;
  struct Case {
    TTlsFileKey key;
    std::string path;
    std::string error;  // after "KEY PATH: "; empty: read
  };
  const Case cases[] = {
      {CaFile, fifo, "not a regular file"},
      {ClientCert, fifo, "not a regular file"},
      {CaFile, "/dev/zero", "not a regular file"},
      {ClientCert, "/dev/zero", "not a regular file"},
      {CaFile, folder.Path(), "not a regular file"},
      {CaFile, huge_ca, "larger than 16 MB"},
      {ClientCert, huge_p12, "larger than 1 MB"},
      {ClientCert, at_bound, ""},
      {CaFile, huge_p12, ""},
      {CaFile, folder.File("missing.pem"), "cannot be read"},
      {ClientCert, folder.File("missing.p12"), "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "left over";
    const std::string error = ReadTlsFile(c.key, c.path, bytes);
    const std::string key = c.key == CaFile ? "TlsCaFile " : "TlsClientCert ";
    EXPECT_EQ(error, c.error.empty() ? "" : key + c.path + ": " + c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(bytes, "");
    }
  }

  // The CA file's certificates, by our own PEM reader.
  std::vector<std::string> der;
  EXPECT_EQ(ReadCaFileCertificates(ca, der), "");
  EXPECT_EQ(der, (std::vector<std::string>{"Man", "other"}));
  EXPECT_EQ(ReadCaFileCertificates(empty, der), "TlsCaFile " + empty + ": no certificate in it");
  EXPECT_TRUE(der.empty());
  EXPECT_EQ(ReadCaFileCertificates(broken, der),
            "TlsCaFile " + broken + ": certificate 1 is not valid base64");
  EXPECT_EQ(ReadCaFileCertificates(fifo, der), "TlsCaFile " + fifo + ": not a regular file");
}

}  // namespace
