#pragma once

#include <string_view>

#include "addressing/ServerTarget.h"
#include "transport/DeliveryOutcome.h"
#include "transport/UdpSockets.h"

// Sends `datagram` (its bytes exactly) as one UDP datagram from a fresh socket of the server's
// family to its address and port. Delivered, or UdpSocket or UdpSend with the platform's error
// number. A server without an address to send to (a host name without an answer, an unspecified
// address) gets its socket as usual but nothing is sent: UdpSend with the platform's "address
// not available". Delivered means only that the datagram went out: UDP has no answer.
TDeliveryOutcome SendSyslogDatagram(const TServerTarget& server, std::string_view datagram,
                                    TUdpSockets& sockets);
