#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether a server certificate with these names is one for `expected`, by the rules of RFC
// 6125 section 6.4: the DNS names of its subject alternative name extension count, and only a
// certificate without any DNS name is judged by its subject's common names. Names compare
// without regard to the case of ASCII letters, a final dot ignored. A "*" stands for exactly one
// label, and only as the whole left-most label of a name with at least two labels after it:
// "*.example.com" is for "a.example.com", never for "example.com", "a.b.example.com" or
// anything by "f*.example.com" or "*.com". An empty `expected` matches nothing.
bool CertificateNameMatches(std::string_view expected, const std::vector<std::string>& dns_names,
                            const std::vector<std::string>& common_names);
