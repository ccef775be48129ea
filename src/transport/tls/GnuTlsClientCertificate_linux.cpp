/*
 * Loads a PKCS#12 client certificate into GnuTLS credentials and turns a failure into a settings
 * error. LoadClientCertificate reads the file into a string, offers those bytes to GnuTLS up to
 * twice, and passes the last result code to ProblemOf when both tries fail. ProblemOf maps the
 * code to a kind of file problem, and for two codes first has HoldsCertificate open the same bytes
 * again.
 */
#include "transport/tls/GnuTlsClientCertificate_linux.h"

#include "transport/tls/TlsFiles.h"

namespace {

// Borrows the string's memory without a copy, so the string must outlive the datum and stay
// unchanged while GnuTLS reads it.
gnutls_datum_t Datum(std::string& bytes) {
  return gnutls_datum_t{reinterpret_cast<unsigned char*>(bytes.data()),
                        static_cast<unsigned>(bytes.size())};
}

// Whether a bag of the file holds a certificate: GnuTLS says the same for a file without one
// and for one whose certificate is not its key's.
bool HoldsCertificate(const TGnuTls& gnutls, const gnutls_datum_t& der) {
  gnutls_pkcs12_t file = nullptr;
  if (gnutls.Pkcs12Init(&file) < 0) return false;
  bool found = false;
  if (gnutls.Pkcs12Import(file, &der, GNUTLS_X509_FMT_DER, 0) >= 0) {
    // The number of bags is not asked for: the index grows until a certificate turns up or GetBag
    // fails, as it does past the last bag.
    for (int index = 0; !found; ++index) {
      gnutls_pkcs12_bag_t bag = nullptr;
      if (gnutls.Pkcs12BagInit(&bag) < 0) break;
      const bool read = gnutls.Pkcs12GetBag(file, index, bag) >= 0;
      if (read && gnutls.Pkcs12BagGetType(bag, 0) == GNUTLS_BAG_ENCRYPTED) {
        // An encrypted bag shows only the encrypted type until it is opened, so the element types
        // can be compared only after this step.
        gnutls.Pkcs12BagDecrypt(bag, "");
      }
      const int count = read ? gnutls.Pkcs12BagGetCount(bag) : 0;
      for (int element = 0; element < count; ++element) {
        found = found || gnutls.Pkcs12BagGetType(bag, element) == GNUTLS_BAG_CERTIFICATE;
      }
      // Each round has a bag of its own, released here before the loop can end or go on.
      gnutls.Pkcs12BagDeinit(bag);
      if (!read) break;
    }
  }
  gnutls.Pkcs12Deinit(file);
  return found;
}

TTlsFileProblem ProblemOf(const TGnuTls& gnutls, int result, const gnutls_datum_t& der) {
  switch (result) {
    case GNUTLS_E_MAC_VERIFY_FAILED:
    case GNUTLS_E_DECRYPTION_FAILED:
      return TTlsFileProblem::PasswordProtected;
    case GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE:
    case GNUTLS_E_CERTIFICATE_KEY_MISMATCH:
      return HoldsCertificate(gnutls, der) ? TTlsFileProblem::KeyMismatch
                                           : TTlsFileProblem::NoCertificate;
    default:
      return TTlsFileProblem::NotPkcs12;
  }
}

}  // namespace

std::string LoadClientCertificate(const TGnuTls& gnutls,
                                  gnutls_certificate_credentials_t credentials,
                                  const std::string& path) {
  std::string bytes;
  if (std::string error = ReadTlsFile(TTlsFileKey::ClientCert, path, bytes); !error.empty()) {
    return error;
  }
  const gnutls_datum_t der = Datum(bytes);
  // "No password" is written two ways (RFC 7292 appendix B.1): none at all, or the empty one.
  int result = gnutls.CertificateSetPkcs12Mem(credentials, &der, GNUTLS_X509_FMT_DER, nullptr);
  // From here on `result` is the second try's code, and that is the one ProblemOf gets.
  if (result < 0) {
    result = gnutls.CertificateSetPkcs12Mem(credentials, &der, GNUTLS_X509_FMT_DER, "");
  }
  if (result >= 0) return std::string();
  return TlsFileError(TTlsFileKey::ClientCert, path, ProblemOf(gnutls, result, der));
}
