#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "addressing/SendTarget.h"

class TDnsQuery;

// The port a report goes to when the port text is none: syslog over UDP and TCP (RFC 5426,
// RFC 6587), over TLS (RFC 5425 section 4.1).
constexpr uint16_t kSyslogPort = 514;
constexpr uint16_t kSyslogTlsPort = 6514;

// Why a server text gives nothing to send to.
enum class TTargetFailure {
  None,
  NoAnswer,     // a host name that got no answer in time
  Unspecified,  // an address that names no host (0.0.0.0, ::): Linux and Wine would deliver to
                // the local machine
};

// The server as a report reaches it. The family and the port are set in every case (a host
// name without an answer counts as IPv4); the address only when there is no failure.
struct TServerTarget {
  TSendTarget Target;
  TTargetFailure Failure = TTargetFailure::None;

  bool operator==(const TServerTarget&) const = default;
};

// The port text read as integer text (`default_port` when it is none), its low 16 bits.
uint16_t PortFromText(std::string_view port_text, uint16_t default_port = kSyslogPort);

// The server text and port text of the settings as a target. A literal is converted without a
// lookup; any other text is a host name, looked up once in `dns` until `deadline` (its first
// answer decides the family). See IsIPv6Target.
TServerTarget ResolveServerTarget(std::string_view server, std::string_view port_text,
                                  uint16_t default_port, TDnsQuery& dns,
                                  std::chrono::steady_clock::time_point deadline);
