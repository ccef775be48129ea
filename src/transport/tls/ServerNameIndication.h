#pragma once

#include <string>

// The name that a TLS client sends as SNI for the expected server name: host names only, never
// an address (RFC 6066 section 3: "Literal IPv4 and IPv6 addresses are not permitted"), and
// without a final dot. Empty: send none.
std::string SniHostName(std::string name);
