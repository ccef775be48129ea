#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The two settings keys whose files a TLS delivery reads, each a regular file of bounded size,
// read by our own reader (never the TLS library's) and handed over from memory.
enum class TTlsFileKey {
  CaFile,      // TlsCaFile: PEM certificates, at most kMaxCaFileBytes
  ClientCert,  // TlsClientCert: PKCS#12 without password, at most kMaxClientCertBytes
};

inline constexpr size_t kMaxCaFileBytes = size_t{16} << 20;
inline constexpr size_t kMaxClientCertBytes = size_t{1} << 20;

// What is wrong with such a file, in the same words on every build.
enum class TTlsFileProblem {
  NotRegular,         // a FIFO, a device, a socket, a folder
  TooLarge,           // above the key's bound
  Unreadable,         // missing, not ours to read, or a read failed
  NoCertificate,      // holds no certificate
  NotPkcs12,          // TlsClientCert is no PKCS#12 file
  PasswordProtected,  // TlsClientCert needs a password
  KeyMismatch,        // TlsClientCert's key is not the one of its certificate
};

// "TlsCaFile /etc/ca.pem: not a regular file": the key, the path and the problem.
std::string TlsFileError(TTlsFileKey key, const std::string& path, TTlsFileProblem problem);

// The key's file read whole into `bytes` within its bound. Empty on success, else the
// settings error (TlsFileError).
std::string ReadTlsFile(TTlsFileKey key, const std::string& path, std::string& bytes);

// TlsCaFile's certificates, each as DER bytes in the order of the file. Empty on success, else
// the settings error: the file's (ReadTlsFile), a block that cannot be read, or none in it.
std::string ReadCaFileCertificates(const std::string& path, std::vector<std::string>& der);
