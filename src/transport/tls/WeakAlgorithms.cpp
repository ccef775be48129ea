#include "transport/tls/WeakAlgorithms.h"

#include <algorithm>
#include <array>

namespace {

// RFC 3279 section 2.2, RFC 5758, and the OIW forms that old certificates still carry.
constexpr std::array<std::string_view, 10> kWeakSignatures = {
    "1.2.840.113549.1.1.2",  // md2WithRSAEncryption
    "1.2.840.113549.1.1.4",  // md5WithRSAEncryption
    "1.2.840.113549.1.1.5",  // sha1WithRSAEncryption
    "1.2.840.10040.4.3",     // id-dsa-with-sha1
    "1.2.840.10045.4.1",     // ecdsa-with-SHA1
    "1.3.14.3.2.3",          // OIW md5WithRSA
    "1.3.14.3.2.13",         // OIW dsaWithSHA
    "1.3.14.3.2.27",         // OIW dsaWithSHA1
    "1.3.14.3.2.29",         // OIW sha1WithRSASignature
    "1.2.840.113549.1.1.3",  // md4WithRSAEncryption
};

constexpr std::array<std::string_view, 4> kCountedKeys = {
    "1.2.840.113549.1.1.1",   // rsaEncryption
    "1.2.840.113549.1.1.10",  // id-RSASSA-PSS
    "1.2.840.10040.4.1",      // id-dsa
    "1.3.14.3.2.12",          // OIW dsa
};

template <size_t TCount>
bool Holds(const std::array<std::string_view, TCount>& table, std::string_view oid) {
  return std::find(table.begin(), table.end(), oid) != table.end();
}

}  // namespace

bool IsWeakSignatureAlgorithm(std::string_view oid) { return Holds(kWeakSignatures, oid); }

bool IsRsaOrDsaKey(std::string_view oid) { return Holds(kCountedKeys, oid); }
