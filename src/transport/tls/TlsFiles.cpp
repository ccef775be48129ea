/*
 * Reads the files behind the TLS settings under a size bound and turns a failure into one line of
 * text that names key, path and problem. The returned string is the result: empty means success.
 * CA certificates pass through the same bounded read, then the PEM reader, and reach the caller's
 * list only when the whole file is good.
 */
#include "transport/tls/TlsFiles.h"

#include "system/WholeFile.h"
#include "transport/tls/PemCertificates.h"

namespace {

const char* KeyName(TTlsFileKey key) {
  return key == TTlsFileKey::CaFile ? "TlsCaFile" : "TlsClientCert";
}

std::string ProblemText(TTlsFileKey key, TTlsFileProblem problem) {
  switch (problem) {
    case TTlsFileProblem::NotRegular:
      return "not a regular file";
    case TTlsFileProblem::TooLarge:
      // These sizes repeat kMaxCaFileBytes and kMaxClientCertBytes by hand, so change them
      // together.
      return key == TTlsFileKey::CaFile ? "larger than 16 MB" : "larger than 1 MB";
    case TTlsFileProblem::Unreadable:
      return "cannot be read";
    case TTlsFileProblem::NoCertificate:
      return "no certificate in it";
    case TTlsFileProblem::NotPkcs12:
      return "not a PKCS#12 file";
    case TTlsFileProblem::PasswordProtected:
      return "protected by a password";
    case TTlsFileProblem::KeyMismatch:
      return "key and certificate do not belong together";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "cannot be read";
}

}  // namespace

std::string TlsFileError(TTlsFileKey key, const std::string& path, TTlsFileProblem problem) {
  return std::string(KeyName(key)) + " " + path + ": " + ProblemText(key, problem);
}

std::string ReadTlsFile(TTlsFileKey key, const std::string& path, std::string& bytes) {
  const size_t bound = key == TTlsFileKey::CaFile ? kMaxCaFileBytes : kMaxClientCertBytes;
  switch (ReadWholeFile(path, bytes, bound)) {
    case TReadOutcome::Read:
      return std::string();
    case TReadOutcome::Rejected:
      return TlsFileError(key, path, TTlsFileProblem::NotRegular);
    case TReadOutcome::TooLarge:
      return TlsFileError(key, path, TTlsFileProblem::TooLarge);
    case TReadOutcome::Missing:
    case TReadOutcome::Failed:
      break;
  }
  bytes.clear();
  return TlsFileError(key, path, TTlsFileProblem::Unreadable);
}

std::string ReadCaFileCertificates(const std::string& path, std::vector<std::string>& der) {
  // Emptied first, so that no error return leaves an earlier call's certificates behind.
  der.clear();
  std::string text;
  if (std::string error = ReadTlsFile(TTlsFileKey::CaFile, path, text); !error.empty()) {
    return error;
  }
  TPemCertificates pem = ReadPemCertificates(text);
  // The PEM reader's words vary ("certificate 1 is not valid base64"), so they bypass
  // TlsFileError's fixed problems.
  if (!pem.Error.empty()) return "TlsCaFile " + path + ": " + pem.Error;
  if (pem.Der.empty())
    return TlsFileError(TTlsFileKey::CaFile, path, TTlsFileProblem::NoCertificate);
  der = std::move(pem.Der);
  return std::string();
}
