#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A certificate's SHA-256 fingerprint: the digest of its DER bytes (RFC 5425 section 4.2.2).
using TSha256Digest = std::array<uint8_t, 32>;

// The TlsPinSha256 text: "sha256:" (ASCII case ignored) and 64 hexadecimal digits of either
// case, with colons anywhere among them ("sha256:3F:0A:...", "SHA256:3f0a..."). nullopt for
// anything else.
std::optional<TSha256Digest> ParsePinSha256(std::string_view text);

// The fingerprint in the pin's notation, as a refusal shows it: "sha256:3F:0A:...:C1", upper
// case, a colon between bytes. ParsePinSha256 reads it back.
std::string PinText(const TSha256Digest& digest);
