/*
 * Checks the pin text in both directions against one fixed digest. Its 32 bytes are written twice,
 * as kHex and in Expected(), so parsing is compared with separately stated bytes; the two must
 * change together.
 */
#include "transport/tls/CertificatePin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kHex[] = "3f0a1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddeef";

TSha256Digest Expected() {
  return {0x3f, 0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82, 0x93,
          0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9, 0x01, 0x12, 0x23, 0x34, 0x45,
          0x56, 0x67, 0x78, 0x89, 0x9a, 0xab, 0xbc, 0xcd, 0xde, 0xef};
}

// Joins the digits in pairs, so "3f0a1b" becomes "3f:0a:1b"; an odd length would leave a single
// digit at the end.
std::string WithColons(std::string hex) {
  std::string text;
  for (size_t i = 0; i < hex.size(); i += 2) text += (i > 0 ? ":" : "") + hex.substr(i, 2);
  return text;
}

TEST(CertificatePin, ParsesSha256AndSixtyFourHexDigits) {
  const std::string upper = [] {
    std::string s = kHex;
    // The cast to unsigned char comes first because toupper is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  struct Case {
    std::string text;
    bool valid;
  };
  // The row ending in "g0" still has 64 characters after the prefix, so only the bad digit can
  // make it fail, not the count.
  const Case cases[] = {
      {std::string("sha256:") + kHex, true},
      {"SHA256:" + upper, true},
      {"Sha256:" + WithColons(kHex), true},
      {"sha256:" + WithColons(upper), true},
      {"sha256::" + std::string(kHex).insert(10, "::") + ":", true},  // colons anywhere
      {kHex, false},                                                  // no prefix
      {std::string("sha-256:") + kHex, false},
      {std::string("sha1:") + kHex, false},
      {std::string("sha256: ") + kHex, false},       // a blank inside
      {std::string("sha256:") + kHex + "0", false},  // 65 digits
      {std::string("sha256:") + std::string(kHex, 63), false},
      {std::string("sha256:") + std::string(kHex, 62) + "g0", false},
      {"sha256:", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<TSha256Digest> pin = ParsePinSha256(c.text);
    ASSERT_EQ(pin.has_value(), c.valid);
    if (pin) {
      EXPECT_EQ(*pin, Expected());
    }
  }
}

TEST(CertificatePin, PinTextIsTheNotationThatParsesBack) {
  const std::string text = PinText(Expected());
  EXPECT_EQ(text,
            "sha256:3F:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:01:12:23:34:45:56:67:78:89:"
            "9A:AB:BC:CD:DE:EF");
  EXPECT_EQ(ParsePinSha256(text), Expected());
  const std::string compact = PinText(Expected(), TPinNotation::Compact);
  EXPECT_EQ(compact, "sha256:3F0A1B2C3D4E5F60718293A4B5C6D7E8F90112233445566778899AABBCCDDEEF");
  EXPECT_EQ(ParsePinSha256(compact), Expected());
  TSha256Digest other = Expected();
  // Turns the last byte from 0xef into 0xee, so the texts differ in their final digit alone.
  other[31] ^= 1;
  EXPECT_NE(ParsePinSha256(PinText(other)), Expected());  // one bit apart: another pin
}

}  // namespace
