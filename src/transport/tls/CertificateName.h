#pragma once

#include <string_view>

#include "transport/tls/ServerCertificate.h"

// Whether a server certificate with these names is one for `expected`, by the rules of RFC
// 6125 section 6.4. An `expected` that is an IPv4 or IPv6 address is matched only against the
// iPAddress entries of the subject alternative name, compared as address bytes. A host name is
// matched against the DNS names; only a certificate without any subject alternative name is
// judged by its subject's common names. Host names compare without regard to the case of ASCII
// letters, a final dot ignored. A "*" stands for exactly one label, and only as the whole
// left-most label of a name with at least two labels after it: "*.example.com" is for
// "a.example.com", never for "example.com", "a.b.example.com" or anything by "f*.example.com"
// or "*.com". A name holding a NUL byte matches nothing; an empty `expected` matches nothing.
bool CertificateNameMatches(std::string_view expected, const TServerCertificate& certificate);
