#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/tls/ServerCertificate.h"

// A certificate's names read from their DER bytes ourselves, each with its whole length, where
// the platform's decoder hands out C strings (crypt32's CERT_ALT_NAME_ENTRY) or counts a
// terminator that it added (Wine's): a NUL byte inside a name stays in it, so that the name
// matches nothing (RFC 5280 section 4.1.2.6 and 4.2.1.6; X.690 for the encoding).

// The value of a subjectAltName extension (a SEQUENCE of GeneralName): HasSubjectAltName set,
// its dNSName entries appended to DnsNames and its iPAddress entries of 4 or 16 bytes to
// IpAddresses; other kinds of name are only counted as being there. False when the bytes are
// no such SEQUENCE (the extension is still there, and HasSubjectAltName set).
bool ReadSubjectAltName(std::string_view der, TServerCertificate& facts);

// The common names (2.5.4.3) of an encoded Name (the subject), in the order of its relative
// names, as UTF-8: UTF8String, PrintableString, IA5String and TeletexString as they stand,
// BMPString and UniversalString converted. False when the bytes are no Name.
bool ReadCommonNames(std::string_view der, std::vector<std::string>& names);
