#pragma once

#include <array>
#include <string>
#include <string_view>

#include "transport/TransportChoice.h"

// One report as it goes on a stream: octet counting puts its length in bytes, in decimal, and
// one space before it (RFC 6587 section 3.4.1, RFC 5425 section 4.3: "LEN SP MSG"); line-feed
// framing puts one LF after it (RFC 6587 section 3.4.2; a report never holds an LF, since the
// host name field replaces control characters).
std::string FramedReport(std::string_view report, TStreamFraming framing);

// An octet-counted report as TLS sends it, two records: the count with its space, then the
// report. syslog-ng 3.38 (Debian 12) files the client certificate's name (.tls.x509_cn) only
// for what it reads after the one read that ends the handshake, and a report sent at once
// behind the handshake's last message is mostly taken in that read: without the name. Its
// first read now ends with the count, and the report comes in the next. The bytes on the
// stream are the same. A text without a space is one record.
std::array<std::string_view, 2> TlsRecords(std::string_view framed);
