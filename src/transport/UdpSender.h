#pragma once

#include <string>
#include <string_view>

#include "addressing/ServerTarget.h"
#include "transport/UdpSockets.h"

// Sends `datagram` (its bytes exactly) as one UDP datagram from a fresh socket of the server's
// family to its address and port. Returns an error text, empty on success: "Could not create
// UDP socket [n]" or "SendTo error [n]" with the platform's error number. A server without an
// address to send to (a host name without an answer, an unspecified address) gets its socket as
// usual but nothing is sent: "SendTo error [n]" with the platform's "address not available".
std::string SendSyslogDatagram(const TServerTarget& server, std::string_view datagram,
                               TUdpSockets& sockets);
