/*
 * Decides whether the names in a certificate cover an expected host or address. The expected text
 * is first tried as an address literal, which is settled by its bytes alone; otherwise one list,
 * DNS names or common names, is chosen and each entry goes through PatternMatches. Nothing is kept
 * between calls.
 */
#include "transport/tls/CertificateName.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "addressing/AddressLiterals.h"
#include "core/AsciiText.h"

namespace {

std::string_view WithoutFinalDot(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

// Trims only the pattern: `name` must come without its final dot, as CertificateNameMatches passes
// it.
bool PatternMatches(std::string_view pattern, std::string_view name) {
  pattern = WithoutFinalDot(pattern);
  if (pattern.empty() || pattern.find('\0') != std::string_view::npos) return false;
  if (!pattern.starts_with("*.")) {
    return pattern.find('*') == std::string_view::npos && SameTextAscii(pattern, name);
  }
  const std::string_view parent = pattern.substr(1);  // ".example.com"
  if (parent.find('*') != std::string_view::npos) return false;
  if (std::count(parent.begin(), parent.end(), '.') < 2) return false;  // "*.com"
  const size_t first_dot = name.find('.');
  if (first_dot == 0 || first_dot == std::string_view::npos) return false;
  // In "logs.example.com" the first dot is at 4, leaving ".example.com" to equal the parent.
  // "a.logs.example.com" leaves ".logs.example.com" and fails, which holds the star to one label.
  return SameTextAscii(name.substr(first_dot), parent);
}

bool AnyMatches(const std::vector<std::string>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return PatternMatches(pattern, name); });
}

// The address bytes of an address literal; nothing for a host name. Every textual IPv6 address
// has a colon, so a text without one is a host name.
std::optional<std::vector<uint8_t>> AddressBytes(std::string_view text) {
  if (IsIPv4Literal(text)) {
    const std::array<uint8_t, 4> bytes = IPv4LiteralToAddress(text);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  if (text.find(':') != std::string_view::npos && IsIPv6Literal(text)) {
    const std::array<uint8_t, 16> bytes = IPv6LiteralToBytes(text);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  return std::nullopt;
}

}  // namespace

bool CertificateNameMatches(std::string_view expected, const TServerCertificate& certificate) {
  if (expected.find('\0') != std::string_view::npos) return false;
  if (const std::optional<std::vector<uint8_t>> address = AddressBytes(expected)) {
    return std::find(certificate.IpAddresses.begin(), certificate.IpAddresses.end(), *address) !=
           certificate.IpAddresses.end();
  }
  const std::string_view name = WithoutFinalDot(expected);
  if (name.empty() || name.find('*') != std::string_view::npos) return false;
  // The flag can be set while both lists are empty, when the alternative names are of other kinds;
  // the common names stay unused then too.
  const bool has_alt_name = certificate.HasSubjectAltName || !certificate.DnsNames.empty() ||
                            !certificate.IpAddresses.empty();
  return has_alt_name ? AnyMatches(certificate.DnsNames, name)
                      : AnyMatches(certificate.CommonNames, name);
}
