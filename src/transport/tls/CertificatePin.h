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

// How a refusal writes a fingerprint: a colon between bytes (the batch line), or none (the
// Test box: a message box breaks no word longer than its width, and the colon form is one).
enum class TPinNotation { Colons, Compact };

// The fingerprint in the pin's notation, upper case: "sha256:3F:0A:...:C1", or with
// TPinNotation::Compact "sha256:3F0A...C1". ParsePinSha256 reads both back.
std::string PinText(const TSha256Digest& digest, TPinNotation notation = TPinNotation::Colons);
