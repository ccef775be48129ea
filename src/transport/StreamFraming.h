#pragma once

#include <string>
#include <string_view>

#include "transport/Transport.h"

// One report as it goes on a stream: octet counting puts its length in bytes, in decimal, and
// one space before it (RFC 6587 section 3.4.1, RFC 5425 section 4.3: "LEN SP MSG"); line-feed
// framing puts one LF after it (RFC 6587 section 3.4.2; a report never holds an LF, since the
// host name field replaces control characters).
std::string FramedReport(std::string_view report, TStreamFraming framing);
