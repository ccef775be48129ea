#pragma once

#include <string_view>

// Algorithms named by their object identifier (dotted text), as crypt32 gives them.

// A signature algorithm with SHA-1 or an older digest (MD5, MD2), which NIST SP 800-131A
// no longer allows for signing certificates.
bool IsWeakSignatureAlgorithm(std::string_view oid);

// A public key whose strength is its bit count against kMinimumKeyBits: RSA (PKCS #1, also
// RSASSA-PSS) and DSA. Elliptic curve keys are judged by their curve, not here.
bool IsRsaOrDsaKey(std::string_view oid);
