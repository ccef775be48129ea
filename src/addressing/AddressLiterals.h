#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "addressing/DNS.h"
#include "core/HostAddress.h"

// Hexadecimal digits of either case; the empty text counts as hexadecimal.
bool IsHexText(std::string_view source);

// The value of the text's leading hexadecimal digits (reading stops at the first other
// character). A value above 0xFFFFFFFF gives 0xFFFFFFFF, so a long group never passes for a
// small one.
uint32_t HexTextValue(std::string_view source);

// Four integer texts between dots (fields trimmed), the first in 1..255, the others in 0..255:
// "192.168.1.1", " 10.0.0.1 ", "0x7f.0.0.1", "01.02.03.04".
bool IsIPv4Literal(std::string_view source);

// The literal's four numbers in text order (network order); all zero when not a literal.
std::array<uint8_t, 4> IPv4LiteralToAddress(std::string_view source);

// Groups of at most 0xFFFF between colons, at least one colon, at most one empty field and at
// most eight fields in all; a "::" at either end counts as one empty field ("::1", "fe80::",
// "::"). The text may be trimmed and bracketed ("[fe80::1]:514": what follows "]" is ignored).
// A text without a colon ("cafe", "dc01", "514") is never a literal: it names a host.
bool IsIPv6Literal(std::string_view source);

// An IPv4 or IPv6 literal: a server given as an address, not as a name.
bool IsAddressLiteral(std::string_view source);

// The sixteen address bytes of an IPv6 literal: the groups in text order, high byte first, the
// empty field standing for the zero groups that bring the count to eight. Defined for texts that
// pass IsIPv6Literal; any other text still gives sixteen bytes and never more.
std::array<uint8_t, 16> IPv6LiteralToBytes(std::string_view source);

// Whether the server `source` is reached over IPv6: an IPv6 literal is, an IPv4 literal is not,
// and neither makes a lookup. Any other text is a host name, looked up once in `dns`
// (ResolveHostName, until `deadline`); its first answer decides (no answer: IPv4) and is handed
// back in `answer`.
bool IsIPv6Target(std::string_view source, std::optional<THostAddress>& answer, TDnsQuery& dns,
                  std::chrono::steady_clock::time_point deadline);
