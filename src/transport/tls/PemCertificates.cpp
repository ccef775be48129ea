/*
 * Scans a text for PEM certificate blocks and decodes each to DER bytes. ReadPemCertificates looks
 * for BEGIN markers, lets CertificateLabel decide whether one opens a certificate, finds the END
 * line of the same label and gives what lies between to DecodeBase64. The first bad block empties
 * the result and ends the scan with an error.
 */
#include "transport/tls/PemCertificates.h"

#include <array>
#include <optional>

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";
constexpr std::array<std::string_view, 2> kLabels = {"CERTIFICATE", "X509 CERTIFICATE"};

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Base64 with "=" padding to a whole group of four; white space is passed over.
std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string bytes;
  // Holds at most the 24 bits of one group, as it is cleared after every fourth character, so the
  // shift cannot overflow.
  uint32_t bits = 0;
  int count = 0;    // characters of the current group of four
  int padding = 0;  // "=" seen
  for (const char c : text) {
    if (IsWhiteSpace(c)) continue;
    if (c == '=') {
      // Padding may only follow two or three characters of a group and may not carry it past four:
      // "TQ===" fails at the third "=", where 3 + 2 is 5.
      if (count < 2 || ++padding + count > 4) return std::nullopt;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding > 0) return std::nullopt;
    bits = bits << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      bytes += static_cast<char>(bits >> 16 & 0xFF);
      bytes += static_cast<char>(bits >> 8 & 0xFF);
      bytes += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count == 0) return padding == 0 ? std::optional(bytes) : std::nullopt;
  if (count == 1 || count + padding != 4) return std::nullopt;
  // Moves a short group to where a full one would have its bits. "TQ==" gives 19 and 16, so 1232;
  // shifted by 12 its top byte is 77, "M". Three characters hold a second byte as well.
  bits <<= 6 * (4 - count);
  bytes += static_cast<char>(bits >> 16 & 0xFF);
  if (count == 3) bytes += static_cast<char>(bits >> 8 & 0xFF);
  return bytes;
}

// The label of the BEGIN line at `at` when it is a certificate's, else empty.
std::string_view CertificateLabel(std::string_view text, size_t at) {
  for (const std::string_view label : kLabels) {
    const std::string_view rest = text.substr(at + kBegin.size());
    // The dashes must follow the label at once, or "CERTIFICATE REQUEST" would pass as
    // "CERTIFICATE".
    if (rest.starts_with(label) && rest.substr(label.size()).starts_with(kDashes)) return label;
  }
  return {};
}

}  // namespace

TPemCertificates ReadPemCertificates(std::string_view text) {
  TPemCertificates result;
  size_t at = 0;
  while ((at = text.find(kBegin, at)) != std::string_view::npos) {
    const std::string_view label = CertificateLabel(text, at);
    if (label.empty()) {
      // Steps past this marker, or the next find would return the same place for ever.
      at += kBegin.size();
      continue;
    }
    const size_t body = at + kBegin.size() + label.size() + kDashes.size();
    const std::string end = "-----END " + std::string(label) + "-----";
    const size_t body_end = text.find(end, body);
    // Counts from 1 and counts certificate blocks only: a private key ahead of the first
    // certificate does not change its number.
    const size_t number = result.Der.size() + 1;
    if (body_end == std::string_view::npos) {
      result.Der.clear();
      result.Error = "certificate " + std::to_string(number) + " has no END line";
      return result;
    }
    std::optional<std::string> der = DecodeBase64(text.substr(body, body_end - body));
    // A block of nothing but white space decodes without error to no bytes, so emptiness is
    // checked as well.
    if (!der || der->empty()) {
      result.Der.clear();
      result.Error = "certificate " + std::to_string(number) + " is not valid base64";
      return result;
    }
    result.Der.push_back(std::move(*der));
    at = body_end + end.size();
  }
  return result;
}
