#include "transport/tls/CertificateName.h"

#include <algorithm>

#include "core/AsciiText.h"

namespace {

std::string_view WithoutFinalDot(std::string_view name) {
  if (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

bool PatternMatches(std::string_view pattern, std::string_view name) {
  pattern = WithoutFinalDot(pattern);
  if (pattern.empty()) return false;
  if (!pattern.starts_with("*.")) {
    return pattern.find('*') == std::string_view::npos && SameTextAscii(pattern, name);
  }
  const std::string_view parent = pattern.substr(1);  // ".example.com"
  if (parent.find('*') != std::string_view::npos) return false;
  if (std::count(parent.begin(), parent.end(), '.') < 2) return false;  // "*.com"
  const size_t first_dot = name.find('.');
  if (first_dot == 0 || first_dot == std::string_view::npos) return false;
  return SameTextAscii(name.substr(first_dot), parent);
}

bool AnyMatches(const std::vector<std::string>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return PatternMatches(pattern, name); });
}

}  // namespace

bool CertificateNameMatches(std::string_view expected, const std::vector<std::string>& dns_names,
                            const std::vector<std::string>& common_names) {
  const std::string_view name = WithoutFinalDot(expected);
  if (name.empty() || name.find('*') != std::string_view::npos) return false;
  return dns_names.empty() ? AnyMatches(common_names, name) : AnyMatches(dns_names, name);
}
