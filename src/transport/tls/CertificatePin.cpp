/*
 * Converts a SHA-256 fingerprint between its pin text and its 32 bytes; parsing skips colons and
 * counts digits, two to a byte.
 */
#include "transport/tls/CertificatePin.h"

#include "core/AsciiText.h"

namespace {

constexpr std::string_view kPrefix = "sha256:";

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<TSha256Digest> ParsePinSha256(std::string_view text) {
  if (text.size() < kPrefix.size() || !SameTextAscii(text.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  TSha256Digest digest{};
  size_t digits = 0;
  for (const char c : text.substr(kPrefix.size())) {
    if (c == ':') continue;
    const int value = HexDigitValue(c);
    // A 65th digit must be refused before the write below, where digits / 2 would be 32, one past
    // the end.
    if (value < 0 || digits == 2 * digest.size()) return std::nullopt;
    // The high digit comes first: "3F" makes the byte 0x03, then 0x03 << 4 | 0x0F, which is 0x3F.
    digest[digits / 2] = static_cast<uint8_t>(digest[digits / 2] << 4 | value);
    ++digits;
  }
  if (digits != 2 * digest.size()) return std::nullopt;
  return digest;
}

std::string PinText(const TSha256Digest& digest, TPinNotation notation) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(kPrefix);
  for (size_t i = 0; i < digest.size(); ++i) {
    if (i > 0 && notation == TPinNotation::Colons) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}
