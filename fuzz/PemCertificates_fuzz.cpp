// Arbitrary TlsCaFile texts through the hand-written PEM reader: no crash and no read past the
// text (each run reads its own heap copy), an error gives no certificate at all, the decoded
// bytes never outgrow the text, and what was read, written out again as PEM, reads back the
// same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transport/tls/PemCertificates.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
    if (text.size() % 65 == 64) text += '\n';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TPemCertificates pem = ReadPemCertificates(text);
  if (!pem.Error.empty()) {
    Require(pem.Der.empty());
    return 0;
  }
  size_t total = 0;
  std::string again;
  for (const std::string& der : pem.Der) {
    total += der.size();
    again += "-----BEGIN CERTIFICATE-----\n" + Base64(der) + "\n-----END CERTIFICATE-----\n";
  }
  Require(total * 4 <= size * 3);
  const TPemCertificates back = ReadPemCertificates(again);
  Require(back.Error.empty());
  Require(back.Der == pem.Der);
  return 0;
}
