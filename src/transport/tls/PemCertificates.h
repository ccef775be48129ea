#pragma once

#include <string>
#include <string_view>
#include <vector>

// The certificates of a PEM file such as TlsCaFile, each as its DER bytes.
struct TPemCertificates {
  std::vector<std::string> Der;  // in the order of the file
  std::string Error;             // non-empty: a certificate block that cannot be read (why)
};

// Reads every "-----BEGIN CERTIFICATE-----" block (RFC 7468 section 5; also the older label
// "X509 CERTIFICATE", section 5.1) of `text`: its base64 (RFC 4648 section 4, white space
// anywhere) decoded. Text between blocks (a bundle's comments, blocks of other kinds) is passed
// over. A block without its END line, with a character outside base64 or with a wrong length
// is an error: the file then gives no certificate at all.
TPemCertificates ReadPemCertificates(std::string_view text);
