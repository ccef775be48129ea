#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/WaitLimits.h"
#include "report/UdpSockets.h"

class TDnsQuery;

// Sends `datagram` (its bytes exactly) as one UDP datagram from a fresh socket to the server and
// port of `server_settings`, a host name looked up in `dns` within `lookup_limit`. Returns an
// error text, empty on success: "Could not create UDP socket [n]" or "SendTo error [n]" with the
// platform's error number. A host name without an answer (in time) is an error; nothing is then
// sent.
std::string SendSyslogDatagram(const TSettings& server_settings, std::string_view datagram,
                               TDnsQuery& dns, TUdpSockets& sockets,
                               std::chrono::milliseconds lookup_limit = kHostLookupLimit);

// The port text read as integer text (514 when it is none), its low 16 bits.
uint16_t SyslogPort(std::string_view port_text);

// The target for `server_settings`: a literal is converted; a host name is looked up once in
// `dns` within `lookup_limit`, and without an answer the address stays unspecified (0.0.0.0).
TSendTarget BuildSendTarget(const TSettings& server_settings, TDnsQuery& dns,
                            std::chrono::milliseconds lookup_limit = kHostLookupLimit);
